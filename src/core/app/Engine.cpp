#include "core/app/Engine.h"

// Placeholder bodies until the container and cryptography land; replaced by the engine.
namespace lw {

std::string DestinationName(const std::string& typed)
{
    return typed;
}

HideResult Hide(const HideRequest&)
{
    HideResult r;
    r.reason = "not available yet";
    return r;
}

ShowResult Show(const ShowRequest&)
{
    ShowResult r;
    r.reason = "not available yet";
    return r;
}

PictureInfo Inspect(const std::string&)
{
    return {};
}

}  // namespace lw
