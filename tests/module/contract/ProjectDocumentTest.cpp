/*
 * Tests how a document switches its active module, how it looks modules up, and how the host finds
 * documents and forwards calls. The modules, view and host used for the switch write to one shared
 * log, so a test can compare the order of calls across objects, not just their number. The
 * scripted document supplies the conditions of a switch: the shown page, the enabled IDs and
 * whether the page may be left. The two host tests at the end stand alone, without the fixture.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "contract/IntfBQ.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

namespace {

// Every call of the switch lands in one log, in order.
using Log = std::vector<std::string>;

// Activate and Deactivate both succeed here, so no refusal in these tests comes from a module.
class LoggedModule : public quantor::TIntfBQ {
public:
    LoggedModule(int id, Log& log) : id_(id), log_(log) {}
    int GetModuleID() override { return id_; }
    bool Activate() override {
        log_.push_back("activate " + std::to_string(id_));
        return true;
    }
    bool Deactivate() override {
        log_.push_back("deactivate " + std::to_string(id_));
        return true;
    }

private:
    int id_;
    Log& log_;
};

class ScriptedView : public suite::TDocumentView {
public:
    explicit ScriptedView(Log& log) : log_(log) {}
    bool ShowModulePage(int ID, int Param) override {
        log_.push_back("show " + std::to_string(ID) + "/" + std::to_string(Param));
        return answer;
    }
    // Read after the call is logged, so a refused page still leaves its "show" entry.
    bool answer = true;

private:
    Log& log_;
};

class ScriptedHost : public suite::TModuleHost {
public:
    explicit ScriptedHost(Log& log) : log_(log) {}
    void ModuleActivated(quantor::TIntfMod* Module) override {
        // Logs the ModuleID field rather than GetModuleID(), so the expected "host told 122" also
        // needs that field to be filled when the module is created.
        log_.push_back("host told " + std::to_string(Module->ModuleID));
    }

private:
    Log& log_;
};

class ScriptedDocument : public suite::TProjectDocument {
public:
    int GetPageModuleID() override { return page; }
    bool IsModuleEnabled(int ID) override { return enabled.count(ID) > 0; }
    // Answers true for -1 alone. A document that asked with the target's ID would be refused, and
    // the plain switch test would fail.
    bool CanChangePage(int Page) override { return Page == -1 && pageMayBeLeft; }

    // No module here has ID 0, so the default stands for a document that shows no module page yet.
    int page = 0;
    std::set<int> enabled;
    bool pageMayBeLeft = true;
};

// A document with modules 120 and 122 of its own and 150 in the host's shared list.
class SwitchFixture : public ::testing::Test {
protected:
    SwitchFixture() : host(log), view(log) {
        // The fixture owns the modules through its unique_ptrs; the document and host lists below
        // hold plain pointers to them.
        bill = quantor::CreateModule<LoggedModule>(120, log);
        measures = quantor::CreateModule<LoggedModule>(122, log);
        shared = quantor::CreateModule<LoggedModule>(150, log);
        host.Modules = {shared.get()};
        document.Host = &host;
        document.View = &view;
        document.Modules = {bill.get(), measures.get()};
        // 150 is enabled on purpose: when a switch to it fails, the cause is its absence from the
        // document's own list, not the enabled check.
        document.enabled = {120, 122, 150};
    }

    // Must stay the first member: host and view are bound to it in the constructor, and members
    // are built in declaration order.
    Log log;
    ScriptedHost host;
    ScriptedView view;
    ScriptedDocument document;
    std::unique_ptr<LoggedModule> bill, measures, shared;
};

TEST_F(SwitchFixture, SwitchDeactivatesTheOldActivatesTheNewAndTellsTheHost) {
    document.ActiveModule = bill.get();
    document.page = 120;
    EXPECT_TRUE(document.SetActiveModule(122, 7));
    // The view comes first, so a page it refuses leaves the old module active. The host is told
    // last, once the new module has been activated.
    EXPECT_EQ(log, (Log{"show 122/7", "deactivate 120", "activate 122", "host told 122"}));
    EXPECT_EQ(document.ActiveModule, measures.get());
}

TEST_F(SwitchFixture, FirstActivationHasNoOldModuleAndActivateModulePassesParamZero) {
    document.Host = nullptr; // no host to tell
    EXPECT_TRUE(document.ActivateModule(120));
    EXPECT_EQ(log, (Log{"show 120/0", "activate 120"}));
    EXPECT_EQ(document.ActiveModule, bill.get());
}

TEST_F(SwitchFixture, ActiveModuleAnswersTrueWithoutCallingViewOrModules) {
    document.ActiveModule = bill.get();
    // The shown page and the active module agree on 120, which lets the switch end early; the next
    // test covers the case where they differ.
    document.page = 120;
    EXPECT_TRUE(document.SetActiveModule(120, 0));
    EXPECT_TRUE(log.empty());
}

TEST_F(SwitchFixture, PageThatMayNotBeLeftKeepsTheShownPage) {
    document.pageMayBeLeft = false;
    document.page = 120;
    document.ActiveModule = bill.get();
    EXPECT_TRUE(document.SetActiveModule(122, 0)); // forced back to 120, already active
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(document.ActiveModule, bill.get());

    // The shown page's module is not the active one yet: the switch goes to it.
    document.ActiveModule = measures.get();
    // The target 122 is replaced by the shown page 120, but the parameter 3 is kept, giving "show
    // 120/3". True therefore does not mean that the requested module became active.
    EXPECT_TRUE(document.SetActiveModule(122, 3));
    EXPECT_EQ(log, (Log{"show 120/3", "deactivate 122", "activate 120", "host told 120"}));
}

TEST_F(SwitchFixture, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        int id;
        bool viewAnswer;
        bool withView;
        Log expectedLog;
    };
    // Only the view's refusal logs anything; the other cases are turned down before a view or
    // module is called. ID 140 is neither enabled nor in a list.
    const Case cases[] = {
        {"module only in the host's list", 150, true, true, {}},
        {"module the document does not offer", 140, true, true, {}},
        {"view refuses the page", 122, false, true, {"show 122/0"}},
        {"no view", 122, true, false, {}},
    };
    for (const Case& c : cases) {
        // Each row starts from the same state, so the view answer or missing view of one case
        // cannot leak into the next.
        log.clear();
        document.ActiveModule = bill.get();
        document.page = 120;
        document.enabled = {120, 122, 150};
        view.answer = c.viewAnswer;
        document.View = c.withView ? &view : nullptr;
        EXPECT_FALSE(document.SetActiveModule(c.id, 0)) << c.what;
        EXPECT_EQ(log, c.expectedLog) << c.what;
        EXPECT_EQ(document.ActiveModule, bill.get()) << c.what;
    }
}

TEST_F(SwitchFixture, LookupsOwnListFirstThenTheHosts) {
    // Has the same ID as bill but sits in the host's list, so the lookup's order decides which of
    // the two is found.
    auto duplicate = quantor::CreateModule<LoggedModule>(120, log);
    host.Modules.push_back(duplicate.get());
    EXPECT_EQ(document.FindOwnModule(120), bill.get());
    EXPECT_EQ(document.FindModule(120), bill.get());
    EXPECT_EQ(document.FindOwnModule(150), nullptr);
    EXPECT_EQ(document.FindModule(150), shared.get());
    document.Host = nullptr;
    EXPECT_EQ(document.FindModule(150), nullptr);
}

TEST(ModuleHost, FindsDocumentsByFileNameIgnoringCase) {
    suite::TModuleHost host;
    suite::TProjectDocument a, b;
    a.FileName = "/p/工程A.qdp";
    b.FileName = "/p/Tower.QDP";
    // The null entry stands first, so each search has to step over it before it can reach a match.
    host.Documents = {nullptr, &a, &b};
    EXPECT_EQ(host.FindDocument("/p/tower.qdp"), &b);
    // Only the extension differs in case; the Chinese part of the name has to match as it stands.
    EXPECT_EQ(host.FindDocument("/p/工程A.QDP"), &a);
    EXPECT_EQ(host.FindDocument("/p/other.qdp"), nullptr);
}

TEST(ModuleHost, InteractionAndRecalculationGoToTheirObjects) {
    struct Interaction : suite::TInteraction {
        std::vector<bool>* seen;
        void SetInteractive(bool Enabled) override { seen->push_back(Enabled); }
    };
    struct Recalculation : suite::TRecalculation {
        std::vector<int>* seen;
        void Recalculate(int ModuleID) override { seen->push_back(ModuleID); }
    };
    // Declared before the host, so the vectors outlive the recorders that the host comes to own
    // and that point at them.
    std::vector<bool> interactive;
    std::vector<int> recalculated;
    suite::TModuleHost host;
    host.SetInteractive(false); // neutral objects: nothing happens
    auto interaction = std::make_unique<Interaction>();
    interaction->seen = &interactive;
    auto recalculation = std::make_unique<Recalculation>();
    recalculation->seen = &recalculated;
    host.Interaction = std::move(interaction);
    host.Recalculation = std::move(recalculation);
    host.SetInteractive(false);
    host.SetInteractive(true);
    host.Recalculate(-1);
    // Two entries for three calls so far: the first SetInteractive(false) went to the default
    // object, before the recorder was installed.
    EXPECT_EQ(interactive, (std::vector<bool>{false, true}));
    EXPECT_EQ(recalculated, std::vector<int>{-1});
    host.Interaction.reset();
    host.SetInteractive(true); // missing object tolerated
}

} // namespace
