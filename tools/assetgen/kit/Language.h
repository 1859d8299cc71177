#pragma once
// The pack's language. Texts are written in Portuguese in the generators; tr() gives them in the
// language being generated, so one run writes one language's pack.
#include <string>
#include <string_view>

namespace assetgen {

enum class Lang { Pt, En };

// Set once, before any generator runs.
void setLanguage(Lang l);
Lang language();
// "pt" or "en".
const char* languageCode();
// The espeak-ng voice of the pack's language.
const char* speechVoice();
// The text in the pack's language; a text without a translation is kept as written.
std::string tr(std::string_view portuguese);

}  // namespace assetgen
