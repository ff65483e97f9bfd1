// BMP reader (interim until LoadBmp lands).
#include "MkBMP.h"

namespace qel {

LoadResult BitmapViewClass::LoadBmp() { return LoadResult::Failed("BMP not supported yet"); }

} // namespace qel
