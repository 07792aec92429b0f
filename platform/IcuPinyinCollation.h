#pragma once
// Linux: the pinyin collation from a named ICU library file. openPinyinCollation() loads the one
// whose headers the build used; another name serves the tests of a missing or foreign library.

#include "platform/PinyinCollation.h"

namespace cuiyu {

PinyinCollationOpening openIcuPinyinCollation(const char* libraryFile);

}  // namespace cuiyu
