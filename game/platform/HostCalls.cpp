/*
 * Turns recording, app-details and sharing requests into static Java calls through the engine's
 * bridge, taking class names from constants or from settings that are read afresh on each call.
 */
#include "game/platform/HostCalls.h"

#include "engine/Engine.h"

namespace platform {

const char* const kEveryplayClass = "com/everyplay/Everyplay/Everyplay";
const char* const kVoidSignature = "()V";
const char* const kBoolSignature = "()Z";
// Five strings in, nothing out: the count must match the argument list in shareOnFacebook.
const char* const kShareSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;)V";

namespace {
Settings defaults() {
    return {"org/melodytrain/app/AppActivity", "org/melodytrain/app/SocialShare", "shareOnFacebook",
            "https://play.google.com/store/apps/details?id=org.melodytrain.app"};
}
Settings g_settings = defaults();

// True means the bridge returned a result; the result itself is dropped, including the boolean
// declared for showEveryplaySharing.
bool call(const std::string& cls, const char* method, const char* sig) {
    return mt::bridge().callStatic(cls, method, sig).has_value();
}
}  // namespace

// Hands out the live object, so a change made through it holds for later calls until
// resetSettings.
Settings& settings() { return g_settings; }
void resetSettings() { g_settings = defaults(); }

bool startRecording() { return call(kEveryplayClass, "startRecording", kVoidSignature); }
bool stopRecording() { return call(kEveryplayClass, "stopRecording", kVoidSignature); }
bool showEveryplaySharing() {
    return call(kEveryplayClass, "showEveryplaySharing", kBoolSignature);
}
bool showAppDetails() { return call(g_settings.activityClass, "showAppDetails", kVoidSignature); }
bool shareOnFacebook(const std::string& name, const std::string& link,
                     const std::string& description, const std::string& caption,
                     const std::string& picture) {
    return mt::bridge()
        .callStatic(g_settings.shareClass, g_settings.shareMethod, kShareSignature,
                    {name, link, description, caption, picture})
        .has_value();
}

}  // namespace platform
