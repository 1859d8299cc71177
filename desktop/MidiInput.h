#pragma once
// MIDI keyboards through the ALSA sequencer: one input port of the game's own, subscribed to every
// MIDI output there is and to those plugged in later. Without a sequencer (no sound system, a
// container) it logs one line and the game plays on without MIDI.
#include <alsa/asoundlib.h>

#include <functional>

namespace mt {
class Log;
}

namespace mt::desktop {

class MidiInput {
  public:
    explicit MidiInput(Log& log) : log_(log) {}
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    bool open();
    bool isOpen() const { return seq_ != nullptr; }
    // Hands what arrived since the last call to fn(note, velocity); velocity 0 is a note-off.
    void poll(const std::function<void(int note, int velocity)>& fn);

    // A sequencer event as a note: true for note-on and note-off (note-on with velocity 0 is an
    // off, as keyboards send it).
    static bool note(const snd_seq_event_t& ev, int& note, int& velocity);

  private:
    void connectFrom(int client, int port);
    Log& log_;
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    int connected_ = 0;
};

}  // namespace mt::desktop
