#include "core/database/log_raccolto.h"

#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The log's layout: a 32-byte header (bytes 8..11: the page size), then frames of a 24-byte
// header (bytes 4..7: the database's size in pages when the frame ends a commit, zero otherwise)
// and one page.
constexpr int kIntestazioneLog = 32;
constexpr int kIntestazioneFrame = 24;
// Held at most before writing, whatever the transaction (an import writes thousands of pages). The
// platform's layer may not take much more in one call: SQLite's own for this system writes at most
// 128 KiB - 1 at a time and reports a longer write as a full disk.
constexpr int kMassimo = 64 * 1024;

sqlite3_vfs* g_sotto = nullptr; // the platform's own layer
sqlite3_vfs g_strato{};
std::atomic<long long> g_scrittureLog{0};

// A write-ahead log (every other file is the layer below's own, unwrapped).
struct File {
    sqlite3_file base;                // what SQLite holds: points at our methods
    sqlite3_file* reale = nullptr;    // the file below, in the same block after this struct
    unsigned char* dati = nullptr;    // the frames held
    int capienza = 0;
    int usati = 0;
    sqlite3_int64 inizio = 0;         // where the frames held go
    int dimFrame = 0;                 // 24 + the page size, 0 while not known
    sqlite3_int64 fineCommit = -1;    // where the commit frame being gathered ends
};

constexpr size_t kPosizioneReale = (sizeof(File) + 15) & ~size_t(15);

File* di(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}

// 0 when the header does not hold a valid page size.
int dimFrameDa(const unsigned char* intestazione)
{
    quint32 pagina = qFromBigEndian<quint32>(intestazione + 8);
    if (pagina == 1)
        pagina = 65536;
    if (pagina < 512 || pagina > 65536 || (pagina & (pagina - 1)) != 0)
        return 0;
    return int(pagina) + kIntestazioneFrame;
}

int scriviSotto(File* f, const void* p, int n, sqlite3_int64 off)
{
    g_scrittureLog.fetch_add(1, std::memory_order_relaxed);
    return f->reale->pMethods->xWrite(f->reale, p, n, off);
}

// Writes what is held, in one call.
int scarica(File* f)
{
    if (f->usati == 0)
        return SQLITE_OK;
    const int n = f->usati;
    f->usati = 0;
    return scriviSotto(f, f->dati, n, f->inizio);
}

// The page size of a log that this connection did not start: its header is on the disk.
void conosciDimFrame(File* f)
{
    unsigned char intestazione[kIntestazioneLog];
    if (f->reale->pMethods->xRead(f->reale, intestazione, kIntestazioneLog, 0) == SQLITE_OK)
        f->dimFrame = dimFrameDa(intestazione);
}

bool tieni(File* f, const void* p, int n, sqlite3_int64 off)
{
    if (f->usati + n > f->capienza) {
        const int nuova = std::min(kMassimo, std::max({f->capienza * 2, 16 * 1024, f->usati + n}));
        if (f->usati + n > nuova)
            return false;
        auto* dati = static_cast<unsigned char*>(std::realloc(f->dati, size_t(nuova)));
        if (!dati)
            return false;
        f->dati = dati;
        f->capienza = nuova;
    }
    if (f->usati == 0)
        f->inizio = off;
    std::memcpy(f->dati + f->usati, p, size_t(n));
    f->usati += n;
    return true;
}

int scrivi(sqlite3_file* pf, const void* p, int n, sqlite3_int64 off)
{
    File* f = di(pf);
    const auto* b = static_cast<const unsigned char*>(p);
    if (f->usati > 0 && off != f->inizio + f->usati) {
        if (const int rc = scarica(f))
            return rc;
    }
    if (off == 0)
        f->dimFrame = n == kIntestazioneLog ? dimFrameDa(b) : 0;
    else if (f->dimFrame == 0 && f->usati == 0)
        conosciDimFrame(f);
    // Only the shapes in which SQLite writes the log are held: its header, a frame's header, a
    // frame's page, a whole frame. Anything else goes straight through, after what is held.
    bool inFrame = false;
    if (off == 0) {
        inFrame = f->dimFrame != 0;
    } else if (f->dimFrame != 0 && off >= kIntestazioneLog) {
        const sqlite3_int64 dentro = (off - kIntestazioneLog) % f->dimFrame;
        const bool testa = dentro == 0 && (n == kIntestazioneFrame || n == f->dimFrame);
        const bool pagina = dentro == kIntestazioneFrame && n == f->dimFrame - kIntestazioneFrame;
        inFrame = testa || pagina;
        if (testa && qFromBigEndian<quint32>(b + 4) != 0)
            f->fineCommit = off + f->dimFrame;
    }
    int rc = SQLITE_OK;
    if (!inFrame || f->usati + n > kMassimo || !tieni(f, p, n, off)) {
        rc = scarica(f);
        if (rc == SQLITE_OK)
            rc = scriviSotto(f, p, n, off);
    }
    // A commit's last frame is complete: its frames are written now, before SQLite flushes the
    // log or shows the commit to anyone.
    if (f->fineCommit >= 0 && off + n >= f->fineCommit) {
        f->fineCommit = -1;
        const int rcScarica = scarica(f);
        if (rc == SQLITE_OK)
            rc = rcScarica;
    }
    return rc;
}

// ---- a log's methods: each writes what is held, then goes to the file below ----------------------
// SQLite calls no more than these on a log (it has no shared memory of its own and is not mapped).

int chiudi(sqlite3_file* pf)
{
    File* f = di(pf);
    (void)scarica(f); // frames without their commit: not part of any transaction
    const int rc = f->reale->pMethods->xClose(f->reale);
    std::free(f->dati);
    f->~File();
    return rc;
}

int leggi(sqlite3_file* pf, void* p, int n, sqlite3_int64 off)
{
    File* f = di(pf);
    if (const int rc = scarica(f))
        return rc;
    return f->reale->pMethods->xRead(f->reale, p, n, off);
}

int tronca(sqlite3_file* pf, sqlite3_int64 dimensione)
{
    File* f = di(pf);
    if (const int rc = scarica(f))
        return rc;
    f->dimFrame = 0;
    f->fineCommit = -1;
    return f->reale->pMethods->xTruncate(f->reale, dimensione);
}

int sincronizza(sqlite3_file* pf, int flags)
{
    File* f = di(pf);
    if (const int rc = scarica(f))
        return rc;
    return f->reale->pMethods->xSync(f->reale, flags);
}

int dimensioneFile(sqlite3_file* pf, sqlite3_int64* out)
{
    File* f = di(pf);
    if (const int rc = scarica(f))
        return rc;
    return f->reale->pMethods->xFileSize(f->reale, out);
}

int blocca(sqlite3_file* pf, int livello)
{
    return di(pf)->reale->pMethods->xLock(di(pf)->reale, livello);
}

int sblocca(sqlite3_file* pf, int livello)
{
    return di(pf)->reale->pMethods->xUnlock(di(pf)->reale, livello);
}

int riservato(sqlite3_file* pf, int* out)
{
    return di(pf)->reale->pMethods->xCheckReservedLock(di(pf)->reale, out);
}

int controllo(sqlite3_file* pf, int op, void* arg)
{
    File* f = di(pf);
    if (const int rc = scarica(f))
        return rc;
    return f->reale->pMethods->xFileControl(f->reale, op, arg);
}

int settore(sqlite3_file* pf)
{
    return di(pf)->reale->pMethods->xSectorSize(di(pf)->reale);
}

int caratteristiche(sqlite3_file* pf)
{
    return di(pf)->reale->pMethods->xDeviceCharacteristics(di(pf)->reale);
}

const sqlite3_io_methods kMetodiLog = {
    1, chiudi, leggi, scrivi, tronca, sincronizza, dimensioneFile, blocca, sblocca, riservato, controllo,
    settore, caratteristiche, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// ---- the layer: opening is ours, the rest is the layer below's -----------------------------------

int apri(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* pf, int flags, int* flagsOut)
{
    // Every file but a log is the layer below's own, in the same block.
    if (!(flags & SQLITE_OPEN_WAL))
        return g_sotto->xOpen(g_sotto, nome, pf, flags, flagsOut);
    File* f = new (pf) File{};
    f->reale = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + kPosizioneReale);
    f->reale->pMethods = nullptr;
    const int rc = g_sotto->xOpen(g_sotto, nome, f->reale, flags, flagsOut);
    if (rc != SQLITE_OK || !f->reale->pMethods) {
        if (f->reale->pMethods)
            f->reale->pMethods->xClose(f->reale);
        f->~File();
        pf->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->base.pMethods = &kMetodiLog;
    return SQLITE_OK;
}

int elimina(sqlite3_vfs*, const char* nome, int sincronizzaCartella)
{
    return g_sotto->xDelete(g_sotto, nome, sincronizzaCartella);
}

int accesso(sqlite3_vfs*, const char* nome, int flags, int* out)
{
    return g_sotto->xAccess(g_sotto, nome, flags, out);
}

int percorsoCompleto(sqlite3_vfs*, const char* nome, int n, char* out)
{
    return g_sotto->xFullPathname(g_sotto, nome, n, out);
}

void* apriLibreria(sqlite3_vfs*, const char* nome)
{
    return g_sotto->xDlOpen(g_sotto, nome);
}

void erroreLibreria(sqlite3_vfs*, int n, char* out)
{
    g_sotto->xDlError(g_sotto, n, out);
}

void (*simbolo(sqlite3_vfs*, void* libreria, const char* nome))(void)
{
    return g_sotto->xDlSym(g_sotto, libreria, nome);
}

void chiudiLibreria(sqlite3_vfs*, void* libreria)
{
    g_sotto->xDlClose(g_sotto, libreria);
}

int casuale(sqlite3_vfs*, int n, char* out)
{
    return g_sotto->xRandomness(g_sotto, n, out);
}

int dormi(sqlite3_vfs*, int micro)
{
    return g_sotto->xSleep(g_sotto, micro);
}

int adesso(sqlite3_vfs*, double* out)
{
    return g_sotto->xCurrentTime(g_sotto, out);
}

int ultimoErrore(sqlite3_vfs*, int n, char* out)
{
    return g_sotto->xGetLastError ? g_sotto->xGetLastError(g_sotto, n, out) : 0;
}

int adesso64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_sotto->xCurrentTimeInt64(g_sotto, out);
}

int impostaChiamata(sqlite3_vfs*, const char* nome, sqlite3_syscall_ptr p)
{
    return g_sotto->xSetSystemCall(g_sotto, nome, p);
}

sqlite3_syscall_ptr chiamata(sqlite3_vfs*, const char* nome)
{
    return g_sotto->xGetSystemCall(g_sotto, nome);
}

const char* prossimaChiamata(sqlite3_vfs*, const char* nome)
{
    return g_sotto->xNextSystemCall(g_sotto, nome);
}

bool g_installato = false;

} // namespace

namespace LogRaccolto {

bool installa()
{
    static std::once_flag una;
    std::call_once(una, [] {
        if (sqlite3_initialize() != SQLITE_OK)
            return;
        sqlite3_vfs* sotto = sqlite3_vfs_find(nullptr);
        if (!sotto)
            return;
        g_sotto = sotto;
        sqlite3_vfs& v = g_strato;
        v.iVersion = std::min(sotto->iVersion, 3);
        v.szOsFile = int(kPosizioneReale) + sotto->szOsFile;
        v.mxPathname = sotto->mxPathname;
        v.zName = "orvento";
        v.xOpen = apri;
        v.xDelete = elimina;
        v.xAccess = accesso;
        v.xFullPathname = percorsoCompleto;
        v.xDlOpen = sotto->xDlOpen ? apriLibreria : nullptr;
        v.xDlError = sotto->xDlError ? erroreLibreria : nullptr;
        v.xDlSym = sotto->xDlSym ? simbolo : nullptr;
        v.xDlClose = sotto->xDlClose ? chiudiLibreria : nullptr;
        v.xRandomness = casuale;
        v.xSleep = dormi;
        v.xCurrentTime = adesso;
        v.xGetLastError = ultimoErrore;
        if (v.iVersion >= 2)
            v.xCurrentTimeInt64 = sotto->xCurrentTimeInt64 ? adesso64 : nullptr;
        if (v.iVersion >= 3) {
            v.xSetSystemCall = sotto->xSetSystemCall ? impostaChiamata : nullptr;
            v.xGetSystemCall = sotto->xGetSystemCall ? chiamata : nullptr;
            v.xNextSystemCall = sotto->xNextSystemCall ? prossimaChiamata : nullptr;
        }
        g_installato = sqlite3_vfs_register(&v, 1) == SQLITE_OK;
    });
    return g_installato;
}

bool installato()
{
    return g_installato && sqlite3_vfs_find(nullptr) == &g_strato;
}

long long scrittureLog()
{
    return g_scrittureLog.load(std::memory_order_relaxed);
}

} // namespace LogRaccolto
