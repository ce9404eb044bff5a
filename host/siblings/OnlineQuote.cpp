/*
 * Answers quotes for bill codes from a local ini file and packs a quote as a stream holding one
 * bill item with its norm items. The control shows the quote and passes the stream on through its
 * event. It reaches the module through a shared link whose pointer the module clears on
 * destruction, so a control may outlive the module. The ini file is read once, at the first
 * request for a quote or a setting.
 */
#include "siblings/OnlineQuote.h"

#include "common/PathUtils.h"
#include "common/StreamUtils.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/IniFile.h"
#include "rtl/Streams.h"

namespace siblings {

namespace {

template <class T> T* AddControl(vcl::TWinControl& Parent, const char* Name, const std::string& Caption) {
    T* raw = vcl::Make<T>(&Parent);
    raw->Name = Name;
    raw->SetCaption(Caption);
    raw->SetParent(&Parent);
    raw->SetAlign(vcl::alTop);
    return raw;
}

// "A4-1*0.1;A4-5*0.02"; false on an entry without code or with a quantity that is no number.
bool ParseRations(const std::string& Text, std::vector<TQuoteRation>& Rations) {
    // Collected apart, so Rations keeps its value when an entry is refused.
    std::vector<TQuoteRation> list;
    std::size_t start = 0;
    // The last entry sets start to Text.size() + 1, which ends the loop. After a trailing ";" one
    // more empty entry is seen and skipped.
    while (start <= Text.size()) {
        std::size_t end = Text.find(';', start);
        if (end == std::string::npos) end = Text.size();
        const std::string entry = Text.substr(start, end - start);
        start = end + 1;
        if (entry.find_first_not_of(' ') == std::string::npos) continue;
        const std::size_t star = entry.find('*');
        if (star == std::string::npos || star == 0) return false;
        const auto quantity = rtl::TryStrToFloat(std::string_view(entry).substr(star + 1));
        if (!quantity) return false;
        std::string code = entry.substr(0, star);
        // " A4-1 *0.1" gives the code "A4-1" and the quantity 0.1. With blanks alone before the
        // star, the first erase removes everything, npos + 1 wraps to 0 in the second, and the
        // check below refuses the entry.
        code.erase(0, code.find_first_not_of(' '));
        code.erase(code.find_last_not_of(' ') + 1);
        if (code.empty()) return false;
        list.push_back({code, *quantity});
    }
    // A text without any entry is refused too, so a quote always has at least one norm item.
    if (list.empty()) return false;
    Rations = std::move(list);
    return true;
}

// One node entry of a BqBlock stream: the item, then its children.
void WriteNode(rtl::TStream& Stream, const iodata::TBQItem& Item,
               const std::vector<iodata::TBQItem>& Children) {
    Item.SaveToStream(Stream);
    common::IntToStream(Stream, static_cast<std::int32_t>(Children.size()));
    for (const auto& child : Children) {
        child.SaveToStream(Stream);
        common::IntToStream(Stream, 0);
    }
}

} // namespace

// ---- the control ----------------------------------------------------------------------

TOnlineQuoteControlImpl::TOnlineQuoteControlImpl(std::shared_ptr<TOnlineQuoteLink> Link)
    : link_(std::move(Link)) {
    Name = "OnlineQuoteControl";
    quote_ = AddControl<vcl::TLabel>(*this, "lblQuote", "");
    progress_ = AddControl<vcl::TLabel>(*this, "lblProgress", "");
    apply_ = AddControl<vcl::TButton>(*this, "btnApply", "应用报价");
    applyAll_ = AddControl<vcl::TButton>(*this, "btnApplyAll", "全部应用");
    cancel_ = AddControl<vcl::TButton>(*this, "btnCancel", "取消");
    apply_->OnClick.Bind(this, &TOnlineQuoteControlImpl::ApplyClicked);
    applyAll_->OnClick = [this](vcl::TComponent*) { OnApplyToAll(this, true); };
    cancel_->OnClick = [this](vcl::TComponent*) { OnCancel(this); };
}

// Remembers the code that a later click on the apply button uses. Without a module the caption
// reads the same as for a code without a quote.
void TOnlineQuoteControlImpl::SetBillItem(const std::string& Code, const std::string& ID) {
    code_ = Code;
    id_ = ID;
    TQuote quote;
    TOnlineQuoteMod* module = link_ ? link_->Module : nullptr;
    if (Code.empty())
        quote_->SetCaption("");
    else if (module && module->FindQuote(Code, quote))
        quote_->SetCaption(Code + " " + quote.Name + " 报价 " + rtl::FormatFixed(quote.Price, 2));
    else
        quote_->SetCaption(Code + " 无报价");
}

void TOnlineQuoteControlImpl::SetProgress(int Percent) {
    // A negative percentage clears the label, which ShowSent uses as well; the later call wins.
    progress_->SetCaption(Percent < 0 ? std::string() : std::to_string(Percent) + "%");
}

void TOnlineQuoteControlImpl::SetQuoteEnabled(bool Enabled) {
    // The cancel button is left out, so it stays usable while applying is disabled.
    for (vcl::TButton* b : {apply_, applyAll_})
        b->SetEnabled(Enabled);
}

void TOnlineQuoteControlImpl::ShowSent(int Sent, int Known) {
    progress_->SetCaption("已发送 " + std::to_string(Sent) + " 条，有报价 " + std::to_string(Known) + " 条");
}

void TOnlineQuoteControlImpl::ApplyClicked(vcl::TComponent*) {
    TOnlineQuoteMod* module = link_ ? link_->Module : nullptr;
    if (!module || code_.empty()) return;
    // The stream belongs to this method and is freed on return, so a handler must read it during
    // the call. A code without a quote gives no stream and raises no event.
    auto stream = module->GetQuoteStream(code_, true);
    if (stream) OnApplyQuote(this, stream.get());
}

// ---- the module -----------------------------------------------------------------------

TOnlineQuoteMod::TOnlineQuoteMod() : link_(std::make_shared<TOnlineQuoteLink>()) {
    link_->Module = this;
}

TOnlineQuoteMod::~TOnlineQuoteMod() {
    // Controls still holding the link find null from here on and answer as if there were no
    // quotes.
    link_->Module = nullptr;
}

std::string TOnlineQuoteMod::DefaultQuoteFile() {
    return common::AppFolder() + "/Data/Quote/OnlineQuote.ini";
}

// A project code of twelve digits is looked up by its first nine: "010101001001" becomes
// "010101001". Anything else, such as a code with letters, is used whole.
std::string TOnlineQuoteMod::QuoteKey(const std::string& Code) {
    if (Code.size() == 12 && Code.find_first_not_of("0123456789") == std::string::npos)
        return Code.substr(0, 9);
    return Code;
}

suite::TLibraryModule* TOnlineQuoteMod::FindLibrary() {
    // A library set directly takes precedence over the one found by module ID; the result may be
    // null.
    if (Library) return Library;
    return dynamic_cast<suite::TLibraryModule*>(FindModule(quantor::LibraryModuleID));
}

void TOnlineQuoteMod::Load() {
    if (loaded_) return;
    // Set before reading, so a file that fails to load is not tried again at every request.
    loaded_ = true;
    quotes_.clear();
    fileSettings_.clear();
    error_.clear();
    try {
        rtl::TMemIniFile ini(QuoteFile.empty() ? DefaultQuoteFile() : QuoteFile);
        for (const auto& section : ini.ReadSections()) {
            // This section holds settings; every other section name is taken as a quote's code.
            if (section == "Settings") {
                for (const auto& key : ini.ReadSection(section))
                    fileSettings_[key] = ini.ReadString(section, key, "");
                continue;
            }
            TQuote q;
            q.Code = section;
            q.Name = ini.ReadString(section, "Name", "");
            q.Unit = ini.ReadString(section, "Unit", "");
            q.Price = ini.ReadFloat(section, "Price", 0);
            if (!ParseRations(ini.ReadString(section, "Rations", ""), q.Rations)) {
                // Just this quote is dropped and the reading goes on, so error_ ends up with the
                // last such section.
                error_ = "报价“" + section + "”的定额组成无法识别";
                continue;
            }
            quotes_[section] = std::move(q);
        }
    } catch (const rtl::EPlatformError& e) {
        error_ = e.what();
    }
}

bool TOnlineQuoteMod::FindQuote(const std::string& Code, TQuote& Quote) {
    Load();
    const auto it = quotes_.find(QuoteKey(Code));
    if (it == quotes_.end()) return false;
    Quote = it->second;
    return true;
}

// A value in settings_ goes before the one from the file. If neither has the key, Value stays as
// the caller set it and so serves as the default.
void TOnlineQuoteMod::GetSetting(const std::string& Key, std::string& Value) {
    Load();
    if (const auto it = settings_.find(Key); it != settings_.end())
        Value = it->second;
    else if (const auto f = fileSettings_.find(Key); f != fileSettings_.end())
        Value = f->second;
}

void TOnlineQuoteMod::BindControl(suite::TOnlineQuoteControl* Control) {
    // A plain pointer that is not owned; SendCodes uses it later, so it must stay valid while it
    // is bound.
    control_ = Control;
}

std::unique_ptr<suite::TOnlineQuoteControl> TOnlineQuoteMod::CreateQuoteForm() {
    return std::make_unique<TOnlineQuoteControlImpl>(link_);
}

void TOnlineQuoteMod::SendCodes(const std::vector<std::string>& Codes) {
    int known = 0;
    TQuote quote;
    for (const auto& code : Codes) {
        if (code.empty()) continue;
        // Each non-empty code is recorded, repeated ones included and whether or not a quote
        // exists for it.
        requested_.push_back(code);
        if (FindQuote(code, quote)) ++known;
    }
    // With no control bound, or one of another class, the codes are recorded without showing a
    // count.
    if (auto* control = dynamic_cast<TOnlineQuoteControlImpl*>(control_))
        control->ShowSent(static_cast<int>(Codes.size()), known);
}

std::unique_ptr<rtl::TStream> TOnlineQuoteMod::GetQuoteStream(const std::string& Code, bool Wait) {
    (void)Wait; // a local file answers at once
    TQuote quote;
    if (!FindQuote(Code, quote)) return nullptr;

    iodata::TBQItem bill;
    bill.ID = "1";
    bill.Kind = 3;
    // The bill item keeps the code as asked for, serial included, while LibCode gets the shorter
    // code of the quote.
    bill.Code = Code;
    bill.LibCode = quote.Code;
    bill.Name = quote.Name;
    bill.Unit = quote.Unit;
    // With a quantity of 1, the norm items' quantities stand per unit of the bill item.
    bill.Quantity = 1;
    std::vector<iodata::TBQItem> rations;
    suite::TLibraryModule* lib = FindLibrary();
    int seq = 0;
    for (const auto& r : quote.Rations) {
        iodata::TBQItem item;
        // IDs follow on from the bill item's "1": the first norm item gets ID "2" and Seq 1, the
        // second "3" and 2. The ID must be taken before seq is raised below.
        item.ID = std::to_string(seq + 2);
        item.ParentID = bill.ID;
        item.Seq = ++seq;
        item.Kind = 5;
        item.Code = r.Code;
        item.LibCode = r.Code;
        // The code stands in as the name until the library supplies a better one.
        item.Name = r.Code;
        item.Quantity = r.Quantity;
        iodata::TRationRec rec;
        if (lib) lib->GetRationRec(r.Code, rec);
        // A filled Code is the sign that the library knew the item. Without a library rec stays
        // empty, so lib is not null inside this block.
        if (!rec.Code.empty()) {
            item.Name = rec.Name;
            item.Unit = rec.Unit;
            item.SourceLib = rec.Library;
            iodata::TRatResRecArray resources;
            lib->GetRationResources(r.Code, resources);
            for (const auto& res : resources) {
                // The current and the original consumption start out equal, both taken from the
                // library.
                item.ResUsage().Add({}, res.Usage, res.Code);
                item.OrgResUsage().Add({}, res.Usage, res.Code);
            }
            auto& base = item.BasePrice();
            base.Labour = rec.Labour;
            base.Material = rec.Material;
            base.Machine = rec.Machine;
            base.ManageFees = rec.ManageFees;
        }
        rations.push_back(std::move(item));
    }

    auto stream = std::make_unique<rtl::TMemoryStream>();
    // The order of these writes is the layout of the stream, so a reader has to take the fields in
    // the same sequence. The quote's price is not among them; it appears in the control's label.
    stream->WriteBytes("BqBlock");
    common::IntToStream(*stream, 0);  // block header
    common::StrToStream(*stream, ""); // no project of origin
    common::IntToStream(*stream, 0);  // no resource-summary records
    common::IntToStream(*stream, 1);  // one root
    WriteNode(*stream, bill, rations);
    // Rewound, so that the receiver starts reading at the tag and not at the end.
    stream->SetPosition(0);
    return stream;
}

} // namespace siblings
