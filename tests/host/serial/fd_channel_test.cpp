// When the serial back-ends read their descriptors: on a timer while no host
// loop waits on them, then only when the loop has seen them readable, in
// blocks up to the buffer's capacity.
#include "host/serial/fd_channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace host {
namespace {

using pc::kMicrosecond;
using pc::kMillisecond;

struct FdChannelTest : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    channel = FdChannel(fds[0]);
  }
  void TearDown() override { close(fds[1]); }
  void write_text(const std::string& text) {
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<long>(text.size()));
  }

  int fds[2] = {-1, -1};
  FdChannel channel;
};

TEST_F(FdChannelTest, ReadsFollowTheTimerUntilTheLoopReportsReadinessThenOnlyItsReports) {
  write_text("ab");
  EXPECT_TRUE(channel.fill(0));
  EXPECT_EQ(channel.buffered(), 2u);
  write_text("c");
  EXPECT_FALSE(channel.fill(100 * kMicrosecond)) << "sooner than read_interval";
  EXPECT_TRUE(channel.fill(FdChannel::read_interval));
  EXPECT_EQ(channel.buffered(), 3u);

  // The loop saw it readable: this read finds nothing more, and no read is
  // tried again until the next report, however much time passes.
  channel.mark_readable();
  EXPECT_TRUE(channel.fill(2 * kMillisecond));
  write_text("d");
  for (pc::Nanos t = 3 * kMillisecond; t < 100 * kMillisecond; t += kMillisecond)
    EXPECT_FALSE(channel.fill(t, true));
  EXPECT_EQ(channel.buffered(), 3u);
  channel.mark_readable();
  EXPECT_TRUE(channel.fill(100 * kMillisecond));
  EXPECT_EQ(channel.buffered(), 4u);
}

TEST_F(FdChannelTest, ReadsComeInBlocksAndTheLoopWaitsOnlyOnARead) {
  EXPECT_TRUE(channel.worth_waiting_on());
  channel.mark_readable();
  EXPECT_FALSE(channel.worth_waiting_on())
      << "seen readable and not read yet: a wait would end at once";
  write_text(std::string(FdChannel::input_capacity + 100, 'x'));
  EXPECT_TRUE(channel.fill(0));
  EXPECT_EQ(channel.buffered(), FdChannel::input_capacity)
      << "one read, as much as there is room for";
  EXPECT_FALSE(channel.worth_waiting_on());

  // A buffer still half full is not topped up byte by byte as the reader takes.
  auto take = [&](std::size_t n) {
    std::string out(n, '\0');
    channel.take({reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
  };
  take(100);
  EXPECT_FALSE(channel.fill(kMillisecond));
  EXPECT_EQ(channel.buffered(), FdChannel::input_capacity - 100);

  take(FdChannel::input_capacity / 2 - 99);
  EXPECT_FALSE(channel.worth_waiting_on())
      << "a full read may have left more: it is read before anyone waits";
  EXPECT_TRUE(channel.fill(2 * kMillisecond));
  EXPECT_EQ(channel.buffered(), FdChannel::input_capacity / 2 - 1 + 100) << "the rest, in one read";
  take(200);
  EXPECT_TRUE(channel.worth_waiting_on()) << "all read and below half: the loop waits for more";
}

}  // namespace
}  // namespace host
