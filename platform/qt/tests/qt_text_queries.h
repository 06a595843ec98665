// A screen reader's text queries (QAccessibleTextInterface, which Qt's AT-SPI bridge asks) at
// every offset and boundary of a control's text, each checked to answer with a piece of the
// whole text, and each under a watchdog: a query that never returns (Qt's built-in interfaces
// spin for ever at the end of a text) ends the test program with the query's name, where it
// would otherwise stop the test until ctest's time limit.
#pragma once
#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_text_access.h"

namespace qtws::testing {

// Ends the program when a call it is asked to watch has not returned within the limit: a query
// that answers takes microseconds, so the limit is only a guard against waiting for ever.
class Watchdog {
public:
    static constexpr std::chrono::seconds kLimit{30};

    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    template <class Call>
    auto Watch(const std::string& what, Call&& call) {
        Arm(what);
        auto answer = call();
        Arm(std::string());
        return answer;
    }

private:
    void Arm(const std::string& what) {
        {
            std::lock_guard lock(mutex_);
            what_ = what;
            ++serial_;
        }
        changed_.notify_all();
    }
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (what_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const unsigned serial = serial_;
            if (!changed_.wait_for(lock, kLimit, [&] { return stop_ || serial_ != serial; })) {
                std::fprintf(stderr, "FAIL: %s did not answer within %lld s\n", what_.c_str(),
                             static_cast<long long>(kLimit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    unsigned serial_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

constexpr QAccessible::TextBoundaryType kBoundaries[] = {
    QAccessible::CharBoundary, QAccessible::WordBoundary,      QAccessible::SentenceBoundary,
    QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary};

// Every query on `text`, whose whole text is `whole`, at `offsets` (with -1, the end, and one
// past it) and at every boundary: the piece lies in the text and is the text between its offsets;
// the piece at an offset holds it; before and after are the pieces that end where it starts and
// start where it ends; walking on from piece to piece covers the whole text; and at the end a
// word, sentence or line is the last one.
inline void ExpectEveryQueryAnswersWithPiecesOf(QAccessibleTextInterface* text, const QString& whole,
                                                std::vector<int> offsets) {
    Watchdog watchdog;
    const int count = watchdog.Watch("characterCount()", [&] { return text->characterCount(); });
    ASSERT_EQ(count, whole.size());
    EXPECT_EQ(watchdog.Watch("text(0, count)", [&] { return text->text(0, count); }), whole);
    EXPECT_EQ(watchdog.Watch("text(0, -1)", [&] { return text->text(0, -1); }), whole);
    offsets.insert(offsets.end(), {-1, count, count + 1});
    for (QAccessible::TextBoundaryType boundary : kBoundaries) {
        SCOPED_TRACE(boundary);
        auto ask = [&](TextSide side, int offset) {
            static const char* const kNames[] = {"textBeforeOffset", "textAtOffset", "textAfterOffset"};
            const std::string what = std::string(kNames[static_cast<int>(side)]) + "(" + std::to_string(offset) +
                                     ", boundary " + std::to_string(boundary) + ") on \"" + whole.toStdString() + '"';
            TextPiece piece = watchdog.Watch(what, [&] {
                TextPiece p;
                p.text = side == TextSide::Before ? text->textBeforeOffset(offset, boundary, &p.start, &p.end)
                         : side == TextSide::At   ? text->textAtOffset(offset, boundary, &p.start, &p.end)
                                                  : text->textAfterOffset(offset, boundary, &p.start, &p.end);
                return p;
            });
            EXPECT_TRUE(0 <= piece.start && piece.start <= piece.end && piece.end <= count) << offset;
            EXPECT_EQ(piece.text, whole.mid(piece.start, piece.end - piece.start)) << offset;
            return piece;
        };
        for (int offset : offsets) {
            SCOPED_TRACE(offset);
            const TextPiece at = ask(TextSide::At, offset);
            if (offset >= 0 && offset < count) {
                EXPECT_TRUE(at.start <= offset && offset < at.end);
            }
            const TextPiece before = ask(TextSide::Before, offset);
            const TextPiece after = ask(TextSide::After, offset);
            if (at.start > 0) {
                EXPECT_EQ(before.end, at.start);
            }
            if (at.end < count) {
                EXPECT_EQ(after.start, at.end);
            }
            EXPECT_FALSE(after.text.isEmpty() && after.end < count);
        }
        QString joined;
        for (int offset = 0, guard = 0; offset < count && guard <= count; ++guard) {
            const TextPiece at = ask(TextSide::At, offset);
            ASSERT_GT(at.end, offset);
            joined += at.text;
            offset = at.end;
        }
        EXPECT_EQ(joined, whole);
        if (boundary != QAccessible::CharBoundary && count > 0 && !whole.endsWith(u'\n')) {
            const TextPiece last = ask(TextSide::At, count);
            EXPECT_EQ(last.end, count);
            EXPECT_FALSE(last.text.isEmpty());
        }
    }
}

// Every offset of a text from 0 to its end.
inline std::vector<int> EveryOffset(int count) {
    std::vector<int> offsets;
    for (int at = 0; at <= count; ++at) offsets.push_back(at);
    return offsets;
}

}  // namespace qtws::testing
