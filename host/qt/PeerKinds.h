#pragma once
// The peers of each group of model classes; each answers nullptr for a class it does not show.
#include "qt/PeerTree.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace qtui {

std::unique_ptr<TControlPeer> MakeStdPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent);
std::unique_ptr<TControlPeer> MakeBarPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent);
std::unique_ptr<TControlPeer> MakePagePeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent);
std::unique_ptr<TControlPeer> MakeGridPeer(TPeerTree& tree, vcl::TControl& model, QWidget* parent);

// A widget painted by a callback.
class TPaintedWidget : public QWidget {
public:
    explicit TPaintedWidget(QWidget* parent) : QWidget(parent) {}
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Paints a model control through its own Paint on a QPainter-backed canvas.
void PaintModel(vcl::TControl& model, QPainter& painter);
// Fills a widget's background with a model colour (clDefault and clNone leave it unfilled).
void ApplyBackground(QWidget& widget, vcl::TColor color);

} // namespace qtui
