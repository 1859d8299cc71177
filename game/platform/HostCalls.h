#pragma once
// The five calls the game makes to its host, each a static method looked up by class path, method
// name and signature. A failed lookup is logged by the bridge and the call returns false, so the
// calling operation ends at once.
#include <string>

namespace platform {

// Fixed class paths and methods.
extern const char* const kEveryplayClass;  // "com/everyplay/Everyplay/Everyplay"

// Values the host side chooses; settings with defaults.
struct Settings {
    std::string activityClass;  // the app's main activity (showAppDetails)
    std::string shareClass;     // the social-sharing package (Facebook share)
    std::string shareMethod;
    std::string storeLink;      // the app's store page
};
Settings& settings();
void resetSettings();

extern const char* const kVoidSignature;   // "()V"
extern const char* const kBoolSignature;   // "()Z"
extern const char* const kShareSignature;  // five java.lang.String arguments, void

bool startRecording();
bool stopRecording();
// The host's answer is ignored by the game; true means the call was made.
bool showEveryplaySharing();
bool showAppDetails();
bool shareOnFacebook(const std::string& name, const std::string& link,
                     const std::string& description, const std::string& caption,
                     const std::string& picture);

}  // namespace platform
