#pragma once
// Sibling 10112: quotations of bill items, served from a local quotation file.
//
// There is no network: the quotations come from "Data/Quote/OnlineQuote.ini" of the
// application folder (QuoteFile overrides it), read on first use. One section per bill
// library code (a twelve-digit bill code is looked up by its first nine digits, any other
// code as it stands): Name, Unit, Price (the quoted unit price) and Rations, the norm items
// of the composition with their quantities per unit of the bill item ("A4-1*0.1;A4-5*0.02").
// The [Settings] section holds the settings GetSetting answers ("RandomPercent",
// "ResCollectKind"; SetSetting overrides them for the session).
//
// GetQuoteStream gives a quotation as a pricing-scheme stream (the BqBlock stream in per-unit
// form): one bill item of quantity 1 with its norm items, each named, unit and usage from the
// library (module 10101) where it knows the code, no resource-summary records. A code without
// quotation, or a quotation whose Rations do not parse, gives nullptr.
//
// SendCodes asks for quotations of codes; locally it only records them (Requested) and the
// bound control shows how many of them have a quotation.
//
// The control (CreateQuoteForm; its owner frees it) shows the bill item it was told about and
// its quoted price, the progress of a batch and three buttons: "应用报价" fires OnApplyQuote
// with the item's quotation stream, "全部应用" OnApplyToAll(true), "取消" OnCancel.
// SetQuoteEnabled switches the buttons.
#include "suite/LibraryModule.h"
#include "suite/OnlineQuoteModule.h"
#include "vcl/StdCtrls.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace siblings {

class TOnlineQuoteMod;

struct TOnlineQuoteLink {
    TOnlineQuoteMod* Module = nullptr;
};

struct TQuoteRation {
    std::string Code;
    double Quantity = 0; // per unit of the bill item, in the norm item's own unit
};

struct TQuote {
    std::string Code; // the library code it is filed under
    std::string Name, Unit;
    double Price = 0;
    std::vector<TQuoteRation> Rations;
};

class TOnlineQuoteControlImpl : public suite::TOnlineQuoteControl {
public:
    explicit TOnlineQuoteControlImpl(std::shared_ptr<TOnlineQuoteLink> Link);
    void SetBillItem(const std::string& Code, const std::string& ID) override;
    void SetProgress(int Percent) override;
    void SetQuoteEnabled(bool Enabled) override;
    // The Requested codes that have a quotation, after SendCodes.
    void ShowSent(int Sent, int Known);

    const std::string& BillCode() const { return code_; }
    const std::string& BillID() const { return id_; }
    vcl::TLabel* QuoteLabel() const { return quote_; }
    vcl::TLabel* ProgressLabel() const { return progress_; }
    vcl::TButton* ApplyButton() const { return apply_; }
    vcl::TButton* ApplyAllButton() const { return applyAll_; }
    vcl::TButton* CancelButton() const { return cancel_; }

private:
    void ApplyClicked(vcl::TComponent*);
    std::shared_ptr<TOnlineQuoteLink> link_;
    std::string code_, id_;
    vcl::TLabel* quote_ = nullptr;
    vcl::TLabel* progress_ = nullptr;
    vcl::TButton* apply_ = nullptr;
    vcl::TButton* applyAll_ = nullptr;
    vcl::TButton* cancel_ = nullptr;
};

class TOnlineQuoteMod : public suite::TOnlineQuoteModule {
public:
    TOnlineQuoteMod();
    ~TOnlineQuoteMod() override;
    bool Open() override { return true; } // the file is read on first use
    bool Close() override { return true; }

    void BindControl(suite::TOnlineQuoteControl* Control) override;
    std::unique_ptr<suite::TOnlineQuoteControl> CreateQuoteForm() override;
    void SendCodes(const std::vector<std::string>& Codes) override;
    std::unique_ptr<rtl::TStream> GetQuoteStream(const std::string& Code, bool Wait) override;
    void GetSetting(const std::string& Key, std::string& Value) override;

    void SetSetting(const std::string& Key, const std::string& Value) { settings_[Key] = Value; }
    // The quotation of a bill code; false when there is none.
    bool FindQuote(const std::string& Code, TQuote& Quote);
    static std::string QuoteKey(const std::string& Code);
    static std::string DefaultQuoteFile();
    // Reads the file again on next use.
    void Reload() { loaded_ = false; }

    std::string QuoteFile;                    // empty: DefaultQuoteFile()
    suite::TLibraryModule* Library = nullptr; // the document's or host's module 10101 unless set
    suite::TLibraryModule* FindLibrary();
    const std::vector<std::string>& Requested() const { return requested_; }
    const std::string& LastError() const { return error_; }
    suite::TOnlineQuoteControl* BoundControl() const { return control_; }

private:
    void Load();
    std::shared_ptr<TOnlineQuoteLink> link_;
    bool loaded_ = false;
    std::map<std::string, TQuote> quotes_;
    std::map<std::string, std::string> settings_, fileSettings_;
    std::vector<std::string> requested_;
    suite::TOnlineQuoteControl* control_ = nullptr; // not owned
    std::string error_;
};

} // namespace siblings
