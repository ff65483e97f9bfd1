// PNG/MNG layer (interim until the decoder lands).
#include "MkBMP.h"

namespace qel {

MingViewClass::MingViewClass() { PassGammaToDecoder(); }
MingViewClass::~MingViewClass() = default;

void MingViewClass::PassGammaToDecoder() {}

LoadResult MingViewClass::LoadPng() { return LoadResult::Failed("PNG not supported yet"); }

} // namespace qel
