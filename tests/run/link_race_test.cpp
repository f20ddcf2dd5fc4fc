// The short form of the link race (bench/link_race_bench.cpp runs it a thousand times a place):
// a folder on the way to the destination, or deep inside it under a descriptor limit of 64,
// exchanged with a link to an outside folder in a tight loop while vekrun runs.
#include "link_race.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class LinkRaceTest : public ::testing::TestWithParam<linkrace::Place> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vek_link_race_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_base = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_base, ec);
    }
    std::string m_base;
};

TEST_P(LinkRaceTest, NothingOutsideEverChanges) {
    linkrace::LinkRace race(m_base, VEKRUN_PATH, GetParam());
    const linkrace::Figures f = race.run(25);
    std::string statuses;
    for (const auto& [status, count] : f.statuses)
        statuses += " " + std::to_string(status) + ":" + std::to_string(count);
    std::printf("%s: %d runs, %ld exchanges, exit statuses%s\n", linkrace::placeName(GetParam()),
                f.runs, f.swaps, statuses.c_str());
    EXPECT_EQ(f.breaches, 0) << f.firstBreach;
    EXPECT_GT(f.swaps, 0) << "the folder was never exchanged";
}

INSTANTIATE_TEST_SUITE_P(Places, LinkRaceTest,
                         ::testing::Values(linkrace::Place::Destination,
                                           linkrace::Place::FolderAbove,
                                           linkrace::Place::DeepLevel),
                         [](const auto& tp) { return std::string(linkrace::placeName(tp.param)); });

} // namespace
