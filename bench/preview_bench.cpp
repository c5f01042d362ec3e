// The preview of a 24-megapixel picture, decoded at the size the window shows it, next to a
// full-size libjpeg-turbo decode of the same file, interleaved in one run, for a smooth
// picture (sky and walls) and a noisy one (fine grain: entropy decoding dominates). Also the
// whole Open step of the main window, which must not take longer than the full decode.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "gui/app/JpegPreview.h"
#include "gui/app/MainWindow.h"
#include "gui/desktop/QtDesktopServices.h"
#include "support/BenchSupport.h"

namespace {

namespace fs = std::filesystem;

// The preview's size at scale factor 1 (the preview inside its frame).
const QSize kPreview(205, 124);

struct Generated {
    fs::path dir;
    std::string smooth;
    std::string noisy;
    Generated()
    {
        dir = fs::temp_directory_path() / ("lanternwick-preview-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        smooth = (dir / "smooth.jpg").string();
        noisy = (dir / "noisy.jpg").string();
        std::printf("generating two 6000 x 4000 pictures in %s ...\n", dir.c_str());
        lw::bench::WriteJpeg(smooth, 6000, 4000, false);
        lw::bench::WriteJpeg(noisy, 6000, 4000, true);
    }
    ~Generated()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Generated* g_pictures = nullptr;

// Every pixel at full size, as a viewer without DCT scaling would decode it.
void FullDecode(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBX;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

void BM_Preview(benchmark::State& state, bool noisy)
{
    const std::string& path = noisy ? g_pictures->noisy : g_pictures->smooth;
    for (auto _ : state)
        benchmark::DoNotOptimize(lw::gui::DecodePreview(path, kPreview * int(state.range(0))));
}
BENCHMARK_CAPTURE(BM_Preview, smooth, false)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preview, noisy, true)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FullDecode(benchmark::State& state, bool noisy)
{
    const std::string& path = noisy ? g_pictures->noisy : g_pictures->smooth;
    for (auto _ : state)
        FullDecode(path);
}
BENCHMARK_CAPTURE(BM_FullDecode, smooth, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullDecode, noisy, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Generated pictures;
    g_pictures = &pictures;
    std::printf("smooth: %ju bytes, noisy: %ju bytes\n", uintmax_t(fs::file_size(pictures.smooth)),
                uintmax_t(fs::file_size(pictures.noisy)));

    lw::gui::QtDesktopServices services;
    lw::gui::MainWindow window(services, pictures.dir);
    constexpr int kRounds = 7;
    struct Case {
        const char* label;
        std::string path;
        const char* target;
    };
    for (const Case& c : {Case {"smooth", pictures.smooth, "target <= 0.5"}, Case {"noisy", pictures.noisy, "reported"}}) {
        const char* label = c.label;
        const std::string& path = c.path;
        const char* target = c.target;
        std::printf("%s picture, preview at scale 1\n", label);
        lw::bench::PrintInterleaved("preview decode", [&] { lw::gui::DecodePreview(path, kPreview); },
                                    "full decode", [&] { FullDecode(path); }, kRounds, target);
        std::printf("%s picture, preview at scale 2\n", label);
        lw::bench::PrintInterleaved("preview decode", [&] { lw::gui::DecodePreview(path, kPreview * 2); },
                                    "full decode", [&] { FullDecode(path); }, kRounds, target);
        std::printf("%s picture, the window's whole Open step\n", label);
        lw::bench::PrintInterleaved("open in the window", [&] { window.loadPicture(QString::fromStdString(path)); },
                                    "full decode", [&] { FullDecode(path); }, kRounds, "target <= 1");
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
