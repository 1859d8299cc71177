/*
 * Opens an ALSA sequencer client, subscribes its one port to the readable ports it finds, and
 * turns their events into note and velocity pairs. open() comes first; poll() does nothing without
 * it and then drains the queue on the caller's thread, calling back for notes and connecting ports
 * that start later. When opening fails seq_ is null again, so the destructor and poll() have
 * nothing to touch.
 */
#include "desktop/MidiInput.h"

#include "engine/services/Log.h"

namespace mt::desktop {

namespace {
// ALSA's library prints its own faults to standard error; the one log line says enough.
void quiet(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

MidiInput::~MidiInput() {
    if (seq_) snd_seq_close(seq_);
}

bool MidiInput::open() {
    if (seq_) return true;
    snd_lib_error_set_handler(&quiet);
    int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (err < 0) {
        seq_ = nullptr;
        log_.write("MIDI: no MIDI system (ALSA sequencer: %s); MIDI keyboards are not played",
                   snd_strerror(err));
        return false;
    }
    snd_seq_set_client_name(seq_, "Melody Train");
    port_ = snd_seq_create_simple_port(
        seq_, "keyboard in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port_ < 0) {
        log_.write("MIDI: cannot make an input port (%s); MIDI keyboards are not played",
                   snd_strerror(port_));
        snd_seq_close(seq_);
        seq_ = nullptr;
        return false;
    }
    // Ports that appear later are announced here.
    snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Queries return the next id after the one given, so -1 starts before the first; ports
    // likewise below. Announcements are subscribed to first, so a port that appears during this
    // walk is not missed.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        int c = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0)
            connectFrom(c, snd_seq_port_info_get_port(port));
    }
    log_.write("MIDI: listening to %d MIDI input%s", connected_, connected_ == 1 ? "" : "s");
    return true;
}

void MidiInput::connectFrom(int client, int port) {
    if (!seq_ || client == SND_SEQ_CLIENT_SYSTEM || client == snd_seq_client_id(seq_)) return;
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    if (snd_seq_get_any_port_info(seq_, client, port, info) < 0) return;
    // Both are needed: the port must give out events and let others subscribe to them.
    const unsigned want = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    if ((snd_seq_port_info_get_capability(info) & want) != want) return;
    if (snd_seq_port_info_get_capability(info) & SND_SEQ_PORT_CAP_NO_EXPORT) return;
    if (snd_seq_connect_from(seq_, port_, client, port) == 0) ++connected_;
}

bool MidiInput::note(const snd_seq_event_t& ev, int& note, int& velocity) {
    if (ev.type != SND_SEQ_EVENT_NOTEON && ev.type != SND_SEQ_EVENT_NOTEOFF) return false;
    note = ev.data.note.note;
    // A release speed sent with a note-off is dropped, because 0 is what tells the caller it is an
    // off.
    velocity = ev.type == SND_SEQ_EVENT_NOTEON ? ev.data.note.velocity : 0;
    return note >= 0 && note <= 127;
}

void MidiInput::poll(const std::function<void(int, int)>& fn) {
    if (!seq_) return;
    snd_seq_event_t* ev = nullptr;
    // The sequencer is non-blocking, so an empty queue gives a negative result and ends the loop.
    while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
        int n = 0, v = 0;
        if (ev->type == SND_SEQ_EVENT_PORT_START)
            connectFrom(ev->data.addr.client, ev->data.addr.port);
        else if (note(*ev, n, v))
            fn(n, v);
    }
}

}  // namespace mt::desktop
