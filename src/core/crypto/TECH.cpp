/*
 * Selects SHA-1 on the wrapped hasher and records whether Finish has run.
 */
#include "core/crypto/TECH.h"

namespace lw {

void TECH::Init()
{
    sha_.SetHashType(THashType::htSHA1);
    sha_.Init();
    finished_ = false;
}

void TECH::Finish()
{
    sha_.Finish();
    finished_ = true;
}

} // namespace lw
