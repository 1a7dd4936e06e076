#pragma once

// SQLite writes each page of a commit to the write-ahead log with two calls (the frame's header,
// then the page): a rally's commit made a dozen system calls before its flush, each costing about
// as much as the bytes themselves. This file layer sits over the platform's own and gathers the
// frames of one commit into a single write, made when the commit's last frame is complete; it is
// made before anything else can see the commit (the flush, the journal's index, another
// connection's read), so what reaches the disk and when it is durable do not change. Every other
// file, and every write it cannot place in a frame of the log, goes straight through.
namespace LogRaccolto {

// Makes the layer SQLite's default one, once per process; connections opened afterwards use it.
// False when SQLite has no default layer to sit over (then nothing changes).
bool installa();

// Whether the layer is the default one.
bool installato();

// Writes made to the logs so far, by this process, through the layer (for the tests).
long long scrittureLog();

} // namespace LogRaccolto
