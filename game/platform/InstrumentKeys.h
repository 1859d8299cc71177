#pragma once
// The computer and MIDI keys of the instruments, bound to the key and pad nodes by name, so the
// piano and the band's keyboard and drum play them as touches.

namespace platform {

// A S D F G H J K L ; play the white keys "do" to "mi_2", W E T Y U O P the black keys, 1-5 the
// drum pads from left to right; MIDI notes from C4 (60) to E5 (76) play the keys.
void bindInstrumentKeys();

}  // namespace platform
