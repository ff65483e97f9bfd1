// JPEG reader (interim until the libjpeg reader lands).
#include "MkBMP.h"

namespace qel {

LoadResult JpegViewClass::LoadJpeg() { return LoadResult::Failed("JPEG not supported yet"); }

} // namespace qel
