// Translation unit that carries the precompiled Windows header.
