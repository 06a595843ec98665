// The summary of --extract over real names: a file that waited for the batch counts as written
// only when its name leads to a new file once the batch has finished, and a name the batch
// reports through NotPlaced is named once, with the batch's cause.
#include "app/cli/extract_summary.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

using cli::ExtractSummary;

TEST(ExtractSummary, AWaitingFileCountsOnlyOnceItHasItsName) {
    morvane_test::ScratchFolder folder{"cli-summary"};
    const std::string kept = folder / "kept.ico", replaced = folder / "replaced.ico", reported = folder / "reported.ico",
                      fresh = folder / "fresh.ico", lost = folder / "lost.ico";
    for (const std::string& name : {kept, replaced, reported}) std::ofstream(name) << "earlier";
    std::ostringstream err;
    ExtractSummary summary(err);
    summary.IconWritten("a.dll", 0, folder / "direct.ico", {});
    summary.IconWritten("a.dll", 1, kept, {true, cli::IdentityAt(kept)});
    summary.IconWritten("a.dll", 2, replaced, {true, cli::IdentityAt(replaced)});
    summary.IconWritten("a.dll", 3, reported, {true, cli::IdentityAt(reported)});
    summary.IconWritten("a.dll", 4, fresh, {true, cli::IdentityAt(fresh)});
    summary.IconWritten("a.dll", 5, lost, {true, cli::IdentityAt(lost)});
    // What the batch does: two names take new files, the others keep what they had.
    for (const std::string& name : {replaced, fresh}) {
        std::ofstream(name + ".new") << "new";
        ASSERT_EQ(::rename((name + ".new").c_str(), name.c_str()), 0);
    }
    summary.NotPlaced(reported, "Operation not permitted");
    summary.NotPlaced(folder / "never-waited.ico", "Operation not permitted");
    summary.BatchFinished();
    EXPECT_EQ(summary.Finish(), 1);
    EXPECT_EQ(err.str(), "morvane: a.dll: icon 3: " + reported + ": Operation not permitted\n" +
                             "morvane: a.dll: icon 1: " + kept + ": the earlier file could not be replaced\n" +
                             "morvane: a.dll: icon 5: " + lost + ": the file could not take its name\n" +
                             "morvane: 3 written, 3 failed\n");
}

// After a failed sync every waiting file that did not take its name fails with its cause.
TEST(ExtractSummary, AFailedSyncFailsEveryFileThatStillWaits) {
    morvane_test::ScratchFolder folder{"cli-summary-sync"};
    const std::string earlier = folder / "earlier.ico";
    std::ofstream(earlier) << "earlier";
    std::ostringstream err;
    ExtractSummary summary(err);
    summary.IconWritten("b.dll", 7, earlier, {true, cli::IdentityAt(earlier)});
    summary.IconWritten("b.dll", 8, folder / "new.ico", {true, {}});
    summary.BatchFailed("the disk is full");
    summary.BatchFinished();
    EXPECT_EQ(summary.Finish(), 1);
    EXPECT_EQ(err.str(), "morvane: b.dll: icon 7: " + earlier + ": the disk is full\n" + "morvane: b.dll: icon 8: " +
                             folder / "new.ico" + ": the disk is full\n" + "morvane: 0 written, 2 failed\n");
}

}  // namespace
