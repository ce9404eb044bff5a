// The additional-fee catalogue plug-in: the fees of "AddiFeeMng.ini" beside the library.
//
// Each section of the catalogue is one fee, by code ("ZJF-1"):
//
//     [ZJF-1]
//     Name=夜间施工增加费
//     Kind=0              ; 1: charged on the norm labour
//     BaseKind=0          ; 0 市场人工费, 1 定额人工费, 2 定额人工费 + 分部增加人工费
//     Rate=10             ; percent of the base
//     LabourRate=50       ; shares of the fee, percent
//     MaterialRate=30
//     MachineRate=20
//     Volumes=建筑:土方,桩基;装饰   ; optional: volumes, each with its chapters after ":"
//     Batch=1             ; optional: merged into every new norm item
//
// Interactive use shows a form "AddiFeeSelectForm" with one check box per fee (named "chk"
// and the code, captioned with the name) and answers the checked fees when it is confirmed;
// batch use answers the fees marked Batch=1. A missing or unreadable catalogue gives no fees.
#include "suite/AddiFeeMng.h"
#include "rtl/IniFile.h"
#include "rtl/Utf8.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <dlfcn.h>

#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& Text, char Sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= Text.size()) {
        const std::size_t end = Text.find(Sep, start);
        const std::string part =
            rtl::Trim(Text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

iodata::TVolumeRecArray ParseVolumes(const std::string& Text) {
    iodata::TVolumeRecArray volumes;
    for (const std::string& entry : Split(Text, ';')) {
        iodata::TVolumeRec v;
        const std::size_t colon = entry.find(':');
        v.Volume = rtl::Trim(entry.substr(0, colon));
        if (colon != std::string::npos) v.Chapters = Split(entry.substr(colon + 1), ',');
        if (!v.Volume.empty()) volumes.push_back(std::move(v));
    }
    return volumes;
}

struct TCatalogueFee {
    iodata::TAddiFeeRec Rec;
    bool Batch = false;
};

// The catalogue beside this library.
std::string CataloguePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&CataloguePath), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/AddiFeeMng.ini";
}

std::vector<TCatalogueFee> LoadCatalogue() {
    std::vector<TCatalogueFee> fees;
    try {
        const rtl::TMemIniFile ini(CataloguePath());
        for (const std::string& code : ini.ReadSections()) {
            TCatalogueFee fee;
            fee.Rec.Code = code;
            fee.Rec.Name = ini.ReadString(code, "Name", code);
            fee.Rec.Kind = ini.ReadInteger(code, "Kind", 0);
            fee.Rec.BaseKind = ini.ReadInteger(code, "BaseKind", 0);
            fee.Rec.Rate = ini.ReadFloat(code, "Rate", 0);
            fee.Rec.LabourRate = ini.ReadFloat(code, "LabourRate", 100);
            fee.Rec.MaterialRate = ini.ReadFloat(code, "MaterialRate", 0);
            fee.Rec.MachineRate = ini.ReadFloat(code, "MachineRate", 0);
            fee.Rec.Volumes = ParseVolumes(ini.ReadString(code, "Volumes", ""));
            fee.Batch = ini.ReadBool(code, "Batch", false);
            fees.push_back(std::move(fee));
        }
    } catch (const std::exception&) {
        fees.clear(); // an unreadable catalogue offers nothing
    }
    return fees;
}

class TAddiFeeMngImpl final : public suite::TAddiFeeMng {
public:
    explicit TAddiFeeMngImpl(int Mode) : mode_(Mode), catalogue_(LoadCatalogue()) {}

    void SetProjectModule(iodata::TIoModule* Module) override { project_ = Module; }
    iodata::TIoModule* ProjectModule() const override { return project_; }
    void SetOwnerModule(quantor::TIntfMod* Module) override { owner_ = Module; }
    quantor::TIntfMod* OwnerModule() const override { return owner_; }
    int Mode() const override { return mode_; }
    bool Accepted() const override { return accepted_; }

    void ShowSelection() override {
        chosen_.clear();
        accepted_ = false;
        vcl::TForm form;
        form.Name = "AddiFeeSelectForm";
        form.SetCaption("选择子目增加费");
        form.SetBounds(0, 0, 360, 60 + 24 * static_cast<int>(catalogue_.size()));
        std::vector<vcl::TCheckBox*> boxes;
        int top = 8;
        for (const TCatalogueFee& fee : catalogue_) {
            vcl::TCheckBox* box = vcl::Make<vcl::TCheckBox>(&form);
            box->Name = "chk" + Identifier(fee.Rec.Code);
            box->SetCaption(fee.Rec.Name);
            box->SetBounds(8, top, 340, 20);
            box->SetParent(&form);
            boxes.push_back(box);
            top += 24;
        }
        for (const auto& [name, caption, result] :
             {std::tuple{"btnOK", "确定", vcl::mrOk}, std::tuple{"btnCancel", "取消", vcl::mrCancel}}) {
            vcl::TButton* button = vcl::Make<vcl::TButton>(&form);
            button->Name = name;
            button->SetCaption(caption);
            button->SetModalResult(result);
            button->SetDefault(result == vcl::mrOk);
            button->SetCancel(result == vcl::mrCancel);
            button->SetBounds(result == vcl::mrOk ? 190 : 270, top + 4, 72, 24);
            button->SetParent(&form);
        }
        if (form.ShowModal() != vcl::mrOk) return;
        accepted_ = true;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i]->Checked()) chosen_.push_back(catalogue_[i].Rec);
    }

    void GetFees(iodata::TAddiFeeRecArray& Fees) override {
        Fees.clear();
        if (mode_ == suite::kAddiFeeInteractive) {
            Fees = chosen_;
            return;
        }
        for (const TCatalogueFee& fee : catalogue_)
            if (fee.Batch) Fees.push_back(fee.Rec);
    }

    void Finish() override { chosen_.clear(); }

private:
    // A component name from a code: letters and digits kept, anything else left out.
    static std::string Identifier(const std::string& Code) {
        std::string name;
        for (char c : Code)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
        return name;
    }

    int mode_;
    std::vector<TCatalogueFee> catalogue_;
    iodata::TAddiFeeRecArray chosen_;
    iodata::TIoModule* project_ = nullptr;
    quantor::TIntfMod* owner_ = nullptr;
    bool accepted_ = false;
};

suite::TAddiFeeMng* Create(std::uint8_t Mode) {
    if (Mode != suite::kAddiFeeInteractive && Mode != suite::kAddiFeeBatch) return nullptr;
    try {
        return new TAddiFeeMngImpl(Mode); // handed back through Destroy
    } catch (...) {
        return nullptr;
    }
}

void Destroy(suite::TAddiFeeMng* Object) {
    delete Object;
}

const TAddiFeeMngTable kTable = {{sizeof(TAddiFeeMngTable), suite::kAddiFeeMngVersion}, &Create, &Destroy};

} // namespace

extern "C" __attribute__((visibility("default"))) const TPluginHeader* GetAddiFeeMng(void) {
    return &kTable.Header;
}
