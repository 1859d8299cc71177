// The SDL2 desktop runtime lives in this folder.
