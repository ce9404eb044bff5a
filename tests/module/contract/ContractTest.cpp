/*
 * Pins down what a module gets from its base classes when it overrides next to nothing: lookup of
 * other modules by ID, order indexes read from an INI file, creation and release of the form, and
 * neutral answers. Construction has two steps, and only AfterConstruction asks the derived class
 * for its ID and form class. Tests that set either one therefore build the object by hand and call
 * it afterwards, while the others use CreateModule. The application folder variable and the global
 * Application and Screen are shared by the whole process, so tests that replace them also have the
 * old values put back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contract/IntfBQ.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"
#include "support/TempDir.h"

namespace {

// A bill module that overrides nothing but, optionally, its ID and its form class.
class BareBQ : public quantor::TIntfBQ {
public:
    // Left unset, the ID falls back to the inherited one, 120. A value must be set before
    // AfterConstruction to have an effect on the module's ID and its INI section.
    int GetModuleID() override { return id ? *id : TIntfBQ::GetModuleID(); }
    quantor::TFormClass GetFormClass() override { return formClass; }

    std::optional<int> id;
    // Null means that the module has no form.
    quantor::TFormClass formClass = nullptr;
};

// Not a bill module, so the lookup tests also show that a module is found by its ID whatever its
// class.
class IdModule : public quantor::TIntfBaseMod {
public:
    explicit IdModule(int id) : id_(id) {}
    int GetModuleID() override { return id_; }

private:
    int id_;
};

// Points the application folder at a temporary folder for one test.
class AppDirScope {
public:
    explicit AppDirScope(const std::string& dir) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv.
        if (const char* old = std::getenv("TALLYRA_APPDIR")) old_ = old;
        setenv("TALLYRA_APPDIR", dir.c_str(), 1);
    }
    ~AppDirScope() {
        // A variable that did not exist before is removed again instead of being left behind as an
        // empty one.
        if (old_)
            setenv("TALLYRA_APPDIR", old_->c_str(), 1);
        else
            unsetenv("TALLYRA_APPDIR");
    }

private:
    std::optional<std::string> old_;
};

// --- FindModule ---

TEST(FindModule, OwnIdAnswersItselfWithoutDocumentOrHost) {
    auto m = quantor::CreateModule<BareBQ>();
    EXPECT_EQ(m->FindModule(120), m.get());
    EXPECT_EQ(m->FindModule(150), nullptr);
    // 0 is the ID a module holds before its second construction step, and looking for it finds
    // nothing.
    EXPECT_EQ(m->FindModule(0), nullptr);
}

TEST(FindModule, DocumentListBeforeHostListThenHostAlone) {
    auto m = quantor::CreateModule<BareBQ>();
    // Two modules share the ID 150, one in each list, so the returned pointer tells which list was
    // asked first.
    auto inDocument = quantor::CreateModule<IdModule>(150);
    auto inHost = quantor::CreateModule<IdModule>(150);
    auto hostOnly = quantor::CreateModule<IdModule>(10101);
    suite::TModuleHost host;
    suite::TProjectDocument document;
    // This link lets a module that knows only its document still reach the host's modules, as the
    // case with ID 10101 checks.
    document.Host = &host;
    // Both lists begin with a null entry, which the lookup has to step over.
    host.Modules = {nullptr, inHost.get(), hostOnly.get()};
    document.Modules = {nullptr, inDocument.get()};

    struct Case {
        const char* what;
        bool withDocument, withHost;
        int id;
        quantor::TIntfMod* expected;
    };
    const Case cases[] = {
        {"in both lists: the document's", true, true, 150, inDocument.get()},
        {"only in the host's list", true, true, 10101, hostOnly.get()},
        {"host without document", false, true, 150, inHost.get()},
        {"document only (it asks its host)", true, false, 10101, hostOnly.get()},
        {"nobody has it", true, true, 140, nullptr},
        {"neither set", false, false, 150, nullptr},
    };
    for (const Case& c : cases) {
        // Both pointers are assigned on every pass, so no case inherits them from the one before.
        // The last case leaves them null, and m, which is destroyed after the host and the
        // document, then no longer points at either.
        m->Document = c.withDocument ? &document : nullptr;
        m->Host = c.withHost ? &host : nullptr;
        EXPECT_EQ(m->FindModule(c.id), c.expected) << c.what;
    }
}

TEST(FindModule, FirstMatchInListOrderWins) {
    auto first = quantor::CreateModule<IdModule>(140);
    auto second = quantor::CreateModule<IdModule>(140);
    suite::TModuleHost host;
    // Nothing rejects a duplicate ID in the list; the earlier entry hides the later one.
    host.Modules = {first.get(), second.get()};
    EXPECT_EQ(host.FindModule(140), first.get());
}

// --- ModIndex.INI ---

quantor::TModIndexInfo IndexOf(const quantor::TIntfMod& m) {
    return {m.InitIndex, m.OpenIndex, m.SaveIndex, m.CloseIndex};
}

TEST(ModIndex, ReadsTheSectionOfTheModuleId) {
    struct Case {
        const char* what;
        const char* fileName; // nullptr: no file
        const char* text;
        std::optional<int> id;
        quantor::TModIndexInfo expected;
    };
    // A key that is absent or no integer counts as 0 and does not disturb the others: init=x with
    // open=2 gives 0, 2, 0, 0.
    const Case cases[] = {
        {"section holding only open", "ModIndex.INI", "[120]\nopen=7\n", {}, {0, 7, 0, 0}},
        {"all four keys", "ModIndex.INI", "[120]\ninit=1\nopen=2\nsave=3\nclose=4\n", {}, {1, 2, 3, 4}},
        {"another module's section", "ModIndex.INI", "[122]\ninit=9\n[120]\nsave=5\n", {}, {0, 0, 5, 0}},
        {"the derived ID names the section",
         "ModIndex.INI",
         "[120]\ninit=1\n[777]\ninit=8\n",
         777,
         {8, 0, 0, 0}},
        {"file name in another case", "modindex.ini", "[120]\nclose=6\n", {}, {0, 0, 0, 6}},
        {"keys that are no integers", "ModIndex.INI", "[120]\ninit=x\nopen=2\n", {}, {0, 2, 0, 0}},
        {"no section for the module", "ModIndex.INI", "[110]\ninit=1\n", {}, {0, 0, 0, 0}},
        {"missing file", nullptr, "", {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        // The file is also written as modindex.ini in one case, since its name must be found
        // whatever its letter case.
        if (c.fileName) rtl::WriteFileAtomic(dir.File(c.fileName), c.text);
        // The folder has to be redirected before the module is built, as the indexes are read
        // during construction. Declared after the folder, the scope also ends first, so the
        // variable is restored before the folder object is destroyed.
        AppDirScope scope(dir.Path());
        auto m = std::make_unique<BareBQ>();
        // The ID picks the section, so it is set between the two steps: with 777 the init index is
        // 8 from [777], not 1 from [120].
        m->id = c.id;
        m->AfterConstruction();
        const quantor::TModIndexInfo got = IndexOf(*m);
        EXPECT_EQ(got.Init, c.expected.Init) << c.what;
        EXPECT_EQ(got.Open, c.expected.Open) << c.what;
        EXPECT_EQ(got.Save, c.expected.Save) << c.what;
        EXPECT_EQ(got.Close, c.expected.Close) << c.what;
    }
}

TEST(ModIndex, ReadIndexInfoZeroesWhatItWasGiven) {
    testsupport::TempDir dir;
    AppDirScope scope(dir.Path());
    auto m = quantor::CreateModule<BareBQ>();
    // Starts with nonzero values, so anything the call leaves untouched shows up in the sum. The
    // folder is empty, and there is no file to supply others.
    quantor::TModIndexInfo info{1, 2, 3, 4};
    m->ReadIndexInfo(info);
    EXPECT_EQ(info.Init + info.Open + info.Save + info.Close, 0);
}

// --- construction, form, destruction ---

int liveForms = 0;
// Counts the forms alive, which shows when a module frees its form. Tests that rely on the count
// set it to 0 first.
class CountedForm : public quantor::TIntfForm {
public:
    CountedForm() { ++liveForms; }
    ~CountedForm() override { --liveForms; }
};
// The form class is a plain function pointer and cannot carry captured state, which is why the
// count is a global.
std::unique_ptr<quantor::TIntfForm> MakeCountedForm() {
    return std::make_unique<CountedForm>();
}

TEST(Construction, TwoStepsReachTheMostDerivedClass) {
    auto m = std::make_unique<BareBQ>();
    m->id = 555;
    m->formClass = MakeCountedForm;
    // The constructor alone has not asked the derived class yet.
    EXPECT_EQ(m->ModuleID, 0);
    EXPECT_EQ(m->Form, nullptr);
    // A virtual call made in the base constructor would not reach BareBQ. The ID 555 and the form
    // class can be picked up only here, when the object is complete.
    m->AfterConstruction();
    EXPECT_EQ(m->ModuleID, 555);
    ASSERT_NE(m->Form, nullptr);
    // The form is linked back to the module that owns it.
    EXPECT_EQ(m->Form->Module, m.get());
    EXPECT_TRUE(m->HasForm());
    EXPECT_EQ(m->Host, nullptr);
    EXPECT_EQ(m->Document, nullptr);
}

TEST(Construction, CreateFormASecondTimeAnswersFalseAndKeepsTheForm) {
    liveForms = 0;
    BareBQ probe; // a form class on an object built in two steps
    probe.formClass = MakeCountedForm;
    probe.AfterConstruction();
    quantor::TIntfForm* first = probe.Form.get();
    ASSERT_NE(first, nullptr);
    // False says that a form already exists. The existing one must stay, since other code may hold
    // a pointer to it, and a second living form would raise the count to 2.
    EXPECT_FALSE(probe.CreateForm());
    EXPECT_EQ(probe.Form.get(), first);
    EXPECT_EQ(liveForms, 1);
}

TEST(Construction, NoFormClassMeansNoFormAndCreateFormStillTrue) {
    auto m = quantor::CreateModule<BareBQ>();
    EXPECT_EQ(m->Form, nullptr);
    EXPECT_FALSE(m->HasForm());
    // Having no form class is not a failure, so the answer is true although nothing was created.
    EXPECT_TRUE(m->CreateForm());
    EXPECT_EQ(m->Form, nullptr);
}

TEST(Destruction, FiresTheEventThenFreesTheFormAndRestoresApplicationAndScreen) {
    liveForms = 0;
    // Noted before the module exists: these are the objects it has to put back when it is
    // destroyed.
    vcl::TApplication* const application = vcl::Application;
    vcl::TScreen* const screen = vcl::Screen;
    vcl::TApplication otherApplication;
    vcl::TScreen otherScreen;

    auto m = std::make_unique<BareBQ>();
    m->formClass = MakeCountedForm;
    m->AfterConstruction();
    // Declared after the module, so it would be destroyed first; the explicit reset below ends the
    // module while the host is still alive.
    suite::TModuleHost host;
    m->Host = &host;
    int fired = 0;
    bool hostSetWhenFired = false;
    // Starts at -1, so a handler that never ran cannot be mistaken for one that saw no forms.
    int formsWhenFired = -1;
    quantor::TIntfMod* sender = nullptr;
    // The handler records the state at the moment it fires, because it cannot be seen afterwards.
    // The host must still be set and the form still alive, so that listeners can use both.
    m->OnModuleDestroy.Set([&](quantor::TIntfMod* s) {
        ++fired;
        sender = s;
        hostSetWhenFired = s->Host != nullptr;
        formsWhenFired = liveForms;
    });
    // Kept for comparing addresses only, as the smart pointer is empty after the reset.
    quantor::TIntfMod* const self = m.get();
    // Replaced after construction, so finding the originals at the end proves that the destructor
    // restored them.
    vcl::Application = &otherApplication;
    vcl::Screen = &otherScreen;
    m.reset();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sender, self);
    EXPECT_TRUE(hostSetWhenFired);
    EXPECT_EQ(formsWhenFired, 1);
    EXPECT_EQ(liveForms, 0);
    EXPECT_EQ(vcl::Application, application);
    EXPECT_EQ(vcl::Screen, screen);
}

TEST(Destruction, WithoutFormOrEventStillRestoresTheSavedObjects) {
    vcl::TApplication* const application = vcl::Application;
    vcl::TScreen* const screen = vcl::Screen;
    vcl::TApplication otherApplication;
    vcl::TScreen otherScreen;
    auto m = quantor::CreateModule<BareBQ>();
    // The same swap with no form and no handler: restoring must not depend on either being
    // present.
    vcl::Application = &otherApplication;
    vcl::Screen = &otherScreen;
    m.reset();
    EXPECT_EQ(vcl::Application, application);
    EXPECT_EQ(vcl::Screen, screen);
}

// --- neutral bodies ---

TEST(NeutralBodies, ASubclassThatOverridesNothingAnswersTheNeutralResult) {
    auto m = quantor::CreateModule<BareBQ>();
    quantor::TIntfBQ& b = *m;
    iodata::TIntegerDynArray noIds;
    quantor::TNodeList nodes;
    iodata::TIoMemTreeExList* tree = nullptr;
    quantor::TResSumList* sums = nullptr;

    // Results are reduced to one integer type, so flags, numbers and pointers fit one table. The
    // slot number serves only the failure message. The variable's value is multiplied by 1000
    // first, because a fraction such as 0.05 would otherwise be cut to 0 and pass.
    struct Slot {
        int slot;
        std::function<std::intptr_t()> call;
        std::intptr_t neutral;
    };
    // The neutral answer is 0 except for the module ID, 120, and slots 14 and 15, which answer 1.
    const Slot slots[] = {
        {0, [&] { return b.GetModuleID(); }, 120},
        {3, [&] { return reinterpret_cast<std::intptr_t>(b.GetFormClass()); }, 0},
        {5, [&] { return b.Initialize(); }, 0},
        {6, [&] { return b.ReservedA(); }, 0},
        {7, [&] { return b.HasForm(); }, 0},
        {10, [&] { return b.Open(); }, 0},
        {11, [&] { return b.Save(); }, 0},
        {12, [&] { return b.Close(); }, 0},
        {13, [&] { return b.ReservedD(); }, 0},
        {14, [&] { return b.ReservedE(); }, 1},
        {15, [&] { return b.ReservedF(); }, 1},
        {16, [&] { return b.Activate(); }, 0},
        {17, [&] { return b.Deactivate(); }, 0},
        {18, [&] { return b.ExecCommand("CALC", 0, 0); }, 0},
        {21, [&] { return b.IsBusy(); }, 0},
        {24, [&] { return b.LocateObject(0, nullptr); }, 0},
        {29, [&] { return b.GetPricingMode(); }, 0},
        {31, [&] { return b.GetTenderState(); }, 0},
        {34, [&] { return reinterpret_cast<std::intptr_t>(b.GetRootNode()); }, 0},
        {35, [&] { return reinterpret_cast<std::intptr_t>(b.FindNode("1")); }, 0},
        {36, [&] { return static_cast<std::intptr_t>(b.GetVarValue("RATE") * 1000); }, 0},
        {37, [&] { return reinterpret_cast<std::intptr_t>(b.GetFocusedOfKind(2)); }, 0},
        {38, [&] { return b.GetSelectedOfKind(nodes, 1); }, 0},
        {39, [&] { return reinterpret_cast<std::intptr_t>(b.GetMemTree()); }, 0},
        {40, [&] { return b.SelectPages(0, 0); }, 0},
        {42, [&] { return b.AddBranch("分部"); }, 0},
        {46,
         [&] {
             // Returns nothing, so the entry supplies the 0 itself and checks only that the call
             // can be made.
             b.RecalcItems(noIds);
             return std::intptr_t{0};
         },
         0},
        {47, [&] { return b.Recalculate(true, false, false); }, 0},
        {50, [&] { return reinterpret_cast<std::intptr_t>(b.GetRootCostCalc()); }, 0},
        {56, [&] { return b.WriteBlock(nullptr, nullptr, nullptr); }, 0},
        {57, [&] { return b.ExportSchemeStream(nullptr, 0); }, 0},
        {58, [&] { return b.ApplySchemeStream(nullptr, 0, 1, 0); }, 0},
        {59, [&] { return b.ApplySchemeRecord("", "", "", "", "", "", 0, 0, 0, 0); }, 0},
        {60, [&] { return b.ReadSchemeStream(0, nullptr, tree, sums); }, 0},
        {62, [&] { return b.ReservedG(); }, 0},
        {69, [&] { return b.Reload("", "", false); }, 0},
        {70, [&] { return b.RefreshNode("1"); }, 0},
        {73, [&] { return b.ClearPrices(0); }, 0},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(s.call(), s.neutral) << "slot " << s.slot;
}

TEST(NeutralBodies, StoringSlotsStoreAndTheOthersLeaveOutParametersAlone) {
    auto m = quantor::CreateModule<BareBQ>();
    // A made-up address that is stored and compared but must never be dereferenced.
    auto* data = reinterpret_cast<iodata::TIoModule*>(0x1000);
    m->SetIoModule(data);
    m->SetHostValue(42);
    m->SetRegionCategory(3);
    EXPECT_EQ(m->IoModule, data);
    EXPECT_EQ(m->HostValue, 42);
    EXPECT_EQ(m->RegionCategory, 3);

    // Both starting values are tried, since a body that always wrote the same one would pass with
    // the other.
    for (bool before : {false, true}) {
        bool allowed = before;
        m->CanAddLibraryItem(true, allowed, "010101001");
        EXPECT_EQ(allowed, before);
    }
    // A recognizable non-null marker, so that a body resetting the parameter to null would be
    // noticed.
    iodata::TIoMemTreeExList* tree = reinterpret_cast<iodata::TIoMemTreeExList*>(0x2000);
    quantor::TResSumList* sums = nullptr;
    m->ReadSchemeStream(1, nullptr, tree, sums);
    EXPECT_EQ(tree, reinterpret_cast<iodata::TIoMemTreeExList*>(0x2000));
}

TEST(MoveState, DoMoveStateChangedFiresOnlyWhenSet) {
    auto m = quantor::CreateModule<BareBQ>();
    m->DoMoveStateChanged(nullptr, 5); // unset: nothing
    std::vector<int> flags;
    // Starts non-null, because the event passes a null sender and the check must tell that from a
    // handler that never ran.
    vcl::TComponent* seen = reinterpret_cast<vcl::TComponent*>(1);
    m->OnMoveStateChanged.Set([&](vcl::TComponent* sender, int f) {
        seen = sender;
        flags.push_back(f);
    });
    // The flags reach the handler unchanged and exactly once; the earlier call without a handler
    // leaves no trace.
    m->DoMoveStateChanged(nullptr, 0b1010);
    EXPECT_EQ(flags, std::vector<int>{0b1010});
    EXPECT_EQ(seen, nullptr);
}

} // namespace
