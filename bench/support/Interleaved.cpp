/*
 * Replaces the C library's fsync with a wrapper that adds the time of each call to a process-wide
 * counter, so the timed runs can report how much of each run went into flushing. The rest builds
 * on this: Pictures generates the test files in a folder of its own, PrintPeakMemory brackets one
 * call with a reset and a reading of the peak memory, and PrintInterleaved times two operations in
 * alternation. CompareWithPlainCopy composes them: peak memory on the small and the large picture,
 * then the operation against a copy plus fsync.
 */
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "support/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time spent in fsync by this process, the core's included: the benchmark program's own
// definition takes the place of the C library's for every call linked into it.
std::atomic<int64_t> g_fsyncNanoseconds{0};

}  // namespace

extern "C" int fsync(int fd)
{
    const auto t0 = Clock::now();
    // The system call is made directly because this definition takes over the name fsync, so
    // calling fsync here would call itself.
    const long rc = ::syscall(SYS_fsync, fd);
    g_fsyncNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    return static_cast<int>(rc);
}

namespace lw::bench {

namespace fs = std::filesystem;

Pictures::Pictures()
{
    // The process id in the name keeps benchmarks that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("lanternwick-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    large = (dir / "large.jpg").string();
    small = (dir / "small.jpg").string();
    std::printf("generating pictures in %s ...\n", dir.c_str());
    WriteJpeg(large, 6000, 4000, true, 97);
    WriteJpeg(small, 640, 480, false);
}

Pictures::~Pictures()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
}

void PlainCopyAndSync(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const int fd = ::open(to.c_str(), O_WRONLY);
    ::fsync(fd);
    ::close(fd);
}

void PrintInterleaved(const char* nameA, const std::function<void()>& a, const char* nameB,
                      const std::function<void()>& b, int rounds, const char* target)
{
    std::vector<double> ta, tb, fa, fb, ratio;
    auto timed = [](const std::function<void()>& f, std::vector<double>& total, std::vector<double>& inFsync) {
        // A run's fsync time is the growth of the counter between these two readings, so it covers
        // every fsync made inside f.
        const int64_t fsyncBefore = g_fsyncNanoseconds;
        const auto t0 = Clock::now();
        f();
        total.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        inFsync.push_back(double(g_fsyncNanoseconds - fsyncBefore) * 1e-9);
    };
    for (int i = 0; i < rounds; ++i) {
        timed(a, ta, fa);
        timed(b, tb, fb);
        // One ratio per round, so both operations in a ratio ran under the same conditions; the
        // median of these ratios is printed, not the ratio of the two medians.
        ratio.push_back(ta.back() / tb.back());
    }
    std::printf("  %-22s median %8.2f ms, of which %6.2f ms in the final fsync\n", nameA, Median(ta) * 1e3,
                Median(fa) * 1e3);
    std::printf("  %-22s median %8.2f ms, of which %6.2f ms in the final fsync\n", nameB, Median(tb) * 1e3,
                Median(fb) * 1e3);
    std::printf("  ratio                  median %8.3f   (%s, %d interleaved rounds)\n", Median(ratio), target, rounds);
}

void PrintPeakMemory(const char* label, const std::string& picture, const std::function<void()>& f)
{
    // The reset comes first, so the peak read after f reflects f rather than earlier work; before
    // is the baseline it grew from.
    ResetPeakRss();
    const long before = PeakRssKiB();
    f();
    const long after = PeakRssKiB();
    std::printf("  peak memory, %s picture (%ju bytes): %ld KiB (grew by %ld KiB)\n", label,
                static_cast<uintmax_t>(fs::file_size(picture)), after, after - before);
}

void CompareWithPlainCopy(const char* title, const Pictures& pictures,
                          const std::function<void(const std::string&)>& op, const char* opName, const char* target)
{
    const std::string copy = (pictures.dir / "copy.jpg").string();
    std::printf("%s\n", title);
    PrintPeakMemory("small", pictures.small, [&] { op(pictures.small); });
    PrintPeakMemory("large", pictures.large, [&] { op(pictures.large); });
    PrintInterleaved(opName, [&] { op(pictures.large); }, "plain copy + fsync",
                     [&] { PlainCopyAndSync(pictures.large, copy); }, 21, target);
}

}  // namespace lw::bench
