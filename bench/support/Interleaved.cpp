#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "support/BenchSupport.h"

namespace lw::bench {

namespace fs = std::filesystem;

Pictures::Pictures()
{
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
    using Clock = std::chrono::steady_clock;
    std::vector<double> ta, tb, ratio;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        a();
        const auto t1 = Clock::now();
        b();
        const auto t2 = Clock::now();
        ta.push_back(std::chrono::duration<double>(t1 - t0).count());
        tb.push_back(std::chrono::duration<double>(t2 - t1).count());
        ratio.push_back(ta.back() / tb.back());
    }
    std::printf("  %-22s median %8.2f ms\n", nameA, Median(ta) * 1e3);
    std::printf("  %-22s median %8.2f ms\n", nameB, Median(tb) * 1e3);
    std::printf("  ratio                  median %8.3f   (%s, %d interleaved rounds)\n", Median(ratio), target, rounds);
}

void PrintPeakMemory(const char* label, const std::string& picture, const std::function<void()>& f)
{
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
                     [&] { PlainCopyAndSync(pictures.large, copy); }, 9, target);
}

}  // namespace lw::bench
