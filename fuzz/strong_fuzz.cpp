// The strong form's reader on any comment: the header check never asks for more than the
// bounds, and opening never crashes. Only the least limits are derived, to keep runs fast.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/app/StrongSeal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view comment(reinterpret_cast<const char*>(data), size);
    const auto limits = lw::ReadStrongLimits(comment);
    if (!limits)
        return 0;
    if (limits->opsLimit > lw::kStrongMaxOpsLimit || limits->memLimitKiB > lw::kStrongMaxMemLimitKiB)
        std::abort();
    if (*limits == lw::StrongLimits{1, 8} && lw::OpenStrong(comment, "password").status ==
                                                 lw::StrongOpened::Status::Damaged)
        std::abort();
    return 0;
}
