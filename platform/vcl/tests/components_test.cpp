/*
 * Builds small trees of components and compares what happens to them with an exact script of
 * calls. A probe writes the insertions, removals, loads and destructions it hears of into a vector
 * owned by the test, so the order of the lines is what is checked. The vector is declared before
 * the trees, and each test deletes its root components by hand, because probes still write while
 * they are destroyed. Clearing the log just before a step keeps the set-up's lines out of the
 * comparison. The last test works on a string list and needs no probe.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/classes.h"

using namespace vcl;

namespace {

// Records what it is told.
class Probe : public TComponent {
public:
    // The base constructor inserts the component into its owner before SetName runs, so others
    // hear of a component that has no name yet. Virtual calls on the new object do not reach this
    // class at that point, so it logs nothing about its own insertion.
    Probe(TComponent* owner, std::string name, std::vector<std::string>* log) : TComponent(owner), log_(log) {
        SetName(name);
    }
    // This body runs before the base destructor, so the line comes ahead of any notification the
    // base sends, and the name can still be read.
    ~Probe() override { log_->push_back("destroy " + Name()); }
    // The state is read before the base call, so the log shows the flag as it stood when the call
    // arrived.
    void Loaded() override {
        log_->push_back("loaded " + Name() + (ComponentState().Contains(csLoading) ? " (loading)" : ""));
        TComponent::Loaded();
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        std::string who = AComponent == this ? "self" : AComponent->Name();
        log_->push_back(Name() + (Operation == opInsert ? " +" : " -") + who);
    }

private:
    // Not owned. It must outlive the probe, whose destructor writes to it.
    std::vector<std::string>* log_;
};

}  // namespace

TEST(Component, OwnerDestroysWhatItOwnsLastFirstAndFindsByName) {
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, "Owner", &log);
    auto* a = new Probe(owner, "", &log);
    a->SetName("Alpha");
    new Probe(owner, "Beta", &log);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("alpha"), a) << "names compare without case";
    EXPECT_EQ(owner->FindComponent("Gamma"), nullptr);
    // "BETA" clashes with "Beta" because case is ignored; the refused call leaves the old name in
    // place.
    EXPECT_THROW(a->SetName("BETA"), rtl::Exception) << "a name is unique among the owner's components";
    EXPECT_EQ(a->Name(), "Alpha");
    log.clear();
    delete owner;
    // The owner's line is first because its own destructor body runs before the base destroys what
    // it owns. Beta was made last and goes first, and Alpha gets no "-Beta" line while the whole
    // tree is going.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy Owner", "destroy Beta", "destroy Alpha"}));
}

TEST(Component, ComponentsOfOneOwnerAreToldThroughTheirOwner) {
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, "Owner", &log);
    auto* a = new Probe(owner, "A", &log);
    log.clear();
    auto* b = new Probe(owner, "", &log);  // still without a name while it is inserted
    b->SetName("B");
    // The owner and every component it owns hear of the insertion.
    EXPECT_EQ(log, (std::vector<std::string>{"A +", "Owner +"}));
    log.clear();
    delete a;
    // The remaining sibling hears of the removal before the owner does, and the name of the dying
    // component is still readable by both.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy A", "B -A", "Owner -A"}));
    EXPECT_EQ(owner->ComponentCount(), 1);
    log.clear();
    delete owner;
}

TEST(Component, FreeNotificationAcrossOwnersAndItsWithdrawal) {
    std::vector<std::string> log;
    auto* formA = new Probe(nullptr, "FormA", &log);
    auto* formB = new Probe(nullptr, "FormB", &log);
    auto* watcher = new Probe(formA, "Watcher", &log);
    auto* watched = new Probe(formB, "Watched", &log);
    auto* other = new Probe(formB, "Other", &log);
    watched->FreeNotification(watcher);
    other->FreeNotification(watcher);
    other->RemoveFreeNotification(watcher);

    log.clear();
    delete other;
    // rfind with position 0 matches only at the start of the line, so this asks that no line was
    // written by the watcher.
    for (const std::string& line : log) EXPECT_EQ(line.rfind("Watcher", 0), std::string::npos) << line;

    log.clear();
    delete watched;
    EXPECT_NE(std::find(log.begin(), log.end(), "Watcher -Watched"), log.end());

    // The request is mutual: destroying the watcher first leaves nothing dangling in a
    // component it watched (the sanitizer build would catch a stale pointer).
    auto* watched2 = new Probe(formB, "Watched2", &log);
    watched2->FreeNotification(watcher);
    delete watcher;
    log.clear();
    delete watched2;
    // FormB hears of it as the owner; the watcher, already deleted, must not be called.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy Watched2", "FormB -Watched2"}));
    log.clear();
    delete formA;
    delete formB;
}

TEST(Component, LoadDesignSetsLoadingWhileBuildingThenCallsLoadedInOrder) {
    std::vector<std::string> log;
    auto* form = new Probe(nullptr, "Form", &log);
    auto* before = new Probe(form, "Before", &log);
    log.clear();
    std::vector<bool> loadingWhileBuilt;
    form->LoadDesign([&] {
        loadingWhileBuilt.push_back(form->ComponentState().Contains(csLoading));
        auto* first = new Probe(form, "First", &log);
        loadingWhileBuilt.push_back(first->ComponentState().Contains(csLoading));
        new Probe(form, "Second", &log);
    });
    EXPECT_EQ(loadingWhileBuilt, (std::vector<bool>{true, true}));
    std::vector<std::string> loaded;
    for (const auto& line : log)
        if (line.rfind("loaded", 0) == 0) loaded.push_back(line);
    // The root comes first, then the components in the order they were built. "Before" existed
    // when the load began, so it gets no Loaded call.
    EXPECT_EQ(loaded, (std::vector<std::string>{"loaded Form (loading)", "loaded First (loading)",
                                                 "loaded Second (loading)"}));
    for (int i = 0; i < form->ComponentCount(); ++i)
        EXPECT_FALSE(form->Components(i)->ComponentState().Contains(csLoading));
    EXPECT_FALSE(before->ComponentState().Contains(csLoading));
    delete form;
}

TEST(Component, DesigningReachesOwnedAndLaterInsertedComponents) {
    std::vector<std::string> log;
    auto* form = new Probe(nullptr, "Form", &log);
    auto* a = new Probe(form, "A", &log);
    form->SetDesigning(true);
    // Inserted after the flag was set, so it has to pick the flag up from its owner.
    auto* b = new Probe(form, "B", &log);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    form->SetDesigning(false);
    EXPECT_FALSE(b->ComponentState().Contains(csDesigning));
    delete form;
}

TEST(StringList, TextSplitsOnEveryLineBreakAndJoinsWithCrLf) {
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // "\r\n" counts as one break, so the three kinds of break give four lines.
    list.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(changes, 1) << "one change for the whole update";
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.Put(1, "B");
    list.Delete(0);
    EXPECT_EQ(list.Text(), "B\r\nc\r\nd\r\n");
    EXPECT_EQ(list.IndexOf("C"), 1);
    EXPECT_THROW(list.Get(3), rtl::Exception);
    EXPECT_THROW(list.Get(-1), rtl::Exception);
    TStringList copy;
    copy.Assign(&list);
    EXPECT_EQ(copy.Text(), list.Text());
    // A lone break is one empty line, while the empty text below has no line at all.
    list.SetText("\r\n");
    EXPECT_EQ(list.Count(), 1);
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}
