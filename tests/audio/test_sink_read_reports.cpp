#include "audio/sink_read_reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zumbrel {
namespace {

constexpr int rate = 48000;
constexpr std::int64_t firstFrameHeard = 5'000'000'000; // any steady-clock reading
constexpr std::int64_t reportEvery = 10'000'000;

std::int64_t nanosOf(double ms) {
    return static_cast<std::int64_t>(ms * 1e6);
}

// A sink that reads the stream on from where it is and is heard `sinkLatency` later: the
// report at `at` says how far it has read, the frames of a server that played them `lateBy`
// late, as a report that came late or a stream played on later than before says.
void report(SinkReadReports& reports, std::int64_t at, std::int64_t sinkLatency,
            std::int64_t lateBy) {
    const std::int64_t framesRead =
        (at + sinkLatency - firstFrameHeard - lateBy) * rate / 1'000'000'000;
    reports.take(at, framesRead, sinkLatency);
}

TEST(SinkReadReports, HearsEachFrameWhereTheSinkReadItPlusTheSinksLatency) {
    SinkReadReports reports(rate);
    EXPECT_FALSE(reports.any());
    const std::int64_t sinkLatency = nanosOf(7.5);
    for (int i = 0; i < 5; ++i) {
        report(reports, firstFrameHeard + nanosOf(200) + i * reportEvery, sinkLatency, 0);
    }
    ASSERT_TRUE(reports.any());
    // Frame 48,000 is heard a second after the first, to a frame's length.
    EXPECT_NEAR(reports.heardAt(rate), firstFrameHeard + 1'000'000'000, 21'000);
    reports.clear();
    EXPECT_FALSE(reports.any());
}

// Each report puts the frames that much late (ms); after each, where they are taken to be.
struct ReportCase {
    std::string name;
    std::vector<double> lateMs;
    std::vector<double> takenMs;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class SinkReadReportsCase : public testing::TestWithParam<ReportCase> {};

TEST_P(SinkReadReportsCase, TakesARealMoveAtItsSecondReportAndNoWildOne) {
    const ReportCase& c = GetParam();
    SinkReadReports reports(rate);
    std::int64_t at = firstFrameHeard + nanosOf(100);
    for (std::size_t i = 0; i < c.lateMs.size(); ++i, at += reportEvery) {
        report(reports, at, 0, nanosOf(c.lateMs[i]));
        const double takenMs = static_cast<double>(reports.heardAt(0) - firstFrameHeard) / 1e6;
        EXPECT_NEAR(takenMs, c.takenMs[i], 0.03) << "after report " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SinkReadReportsCase,
    testing::Values(
        ReportCase{"steady", {0, 0, 0, 0}, {0, 0, 0, 0}},
        ReportCase{"oneLate", {0, 0, 4, 0, 0}, {0, 0, 0, 0, 0}},
        ReportCase{"secondOfTwoLate", {0, 3}, {0, 0}}, ReportCase{"firstOfTwoLate", {3, 0}, {3, 0}},
        ReportCase{"playedOnLater", {0, 0, 0, 5.333, 5.333, 5.333}, {0, 0, 0, 0, 5.333, 5.333}},
        ReportCase{"playedOnEarlier", {0, 0, 0, -2, -2, -2}, {0, 0, 0, 0, -2, -2}}),
    [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

} // namespace
} // namespace zumbrel
