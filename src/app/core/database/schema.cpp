/*
 * Holds the SQL texts that create the tables and indexes, together with the starting settings, and
 * answers questions about them from the same data. Nothing here touches a database: callers get
 * texts and run them. Column names have no list of their own but are cut out of the CREATE TABLE
 * texts by columnsOf, which pairs platformTables with platformStatements by position, so the two
 * lists must keep the same length and order. Colour keys and their defaults are picked out of
 * defaultVars by name prefix. The lists are function-local statics, built on first call and
 * constant afterwards.
 */
#include "core/database/schema.h"

#include <QHash>

namespace {

// Trimming comes first because the split leaves a blank before each definition after the first: "
// VarNome NVARCHAR(50) NOT NULL" would otherwise give an empty text, the part before that leading
// space. With it the result is "VarNome". Type and constraints after the first space are dropped;
// a quoted column name holding a space would be cut short.
QString columnName(const QString& definition)
{
    return definition.trimmed().section(QLatin1Char(' '), 0, 0);
}

// The column list runs from the first opening parenthesis to the last closing one, so the inner
// ones of types such as NVARCHAR(50) do no harm. For tblVar the text between them splits at two
// commas into three pieces and yields VarId, VarNome and VarValore, in declaration order. The
// statement must have its columns in parentheses and no other parenthesis before or after them, as
// the two positions are used without a check.
QStringList columnsFromStatement(const QString& statement)
{
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
    QStringList out;
    // Every comma is taken as the end of a column definition. A type such as DECIMAL(10, 2), or a
    // table constraint such as PRIMARY KEY (a, b), would therefore produce names that are not
    // columns: the first would add "2)". Statements read through here have to stay with one plain
    // definition per column, with constraints written on the column itself.
    for (const QString& piece : statement.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        out << columnName(piece);
    return out;
}

} // namespace

namespace Schema {

// This text is not part of platformStatements, so creating those tables does not create this one.
// IF NOT EXISTS makes it harmless to repeat but also blind to changes: on a file that already has
// the table, a column added here is not created, while columnsOf lists it at once. Such a file
// needs an ALTER TABLE of its own before the new column can be used.
const QString& piattaformaStatement()
{
    // The local static is initialised once, even with several threads calling, and lives until the
    // program ends, so the returned reference can be kept. The lengths in NVARCHAR(50) and the
    // like are declarations only: SQLite stores a longer text whole, so a limit has to be applied
    // before the write.
    static const QString s =
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblPiattaforma ("
                       "PiattaformaId INTEGER NOT NULL PRIMARY KEY, "
                       "PiattaformaNome NVARCHAR(50) NULL, "
                       "PiattaformaDatabase NVARCHAR(50) NULL, "
                       "PiattaformaDominio NVARCHAR(50) NULL, "
                       "PiattaformaDataOra TIMESTAMP NULL, "
                       "PiattaformaInUso BOOLEAN NOT NULL DEFAULT 0, "
                       "PiattaformaColore NVARCHAR(20), "
                       "PiattaformaFirmaDigitale BOOLEAN NOT NULL DEFAULT 0, "
                       "PiattaformaNomeDistinta NVARCHAR(50), "
                       "PiattaformaImportaDistinta BOOLEAN NOT NULL DEFAULT 0, "
                       "PiattaformaNomeMatricola NVARCHAR(50), "
                       "PiattaformaRegexpMatricola NVARCHAR(100), "
                       "PiattaformaTipiTesserati NVARCHAR(50))");
    return s;
}

// The position of a statement is part of its meaning: entry i creates the table named by entry i
// of platformTables. A table added in the middle has to go in at the same place there, or the
// tables after it get a neighbour's columns in columnsOf. The RifGara columns carry no REFERENCES
// clause, so SQLite neither refuses a row whose match is missing nor removes dependent rows along
// with a match: code that deletes one has to clear each table itself.
const QStringList& platformStatements()
{
    // An INTEGER PRIMARY KEY is SQLite's rowid itself: an insert that leaves it out normally gets
    // one more than the largest present. With ids 1, 2 and 3 and the last one deleted, tblScout
    // gives 3 again, whereas tblSincro with its AUTOINCREMENT goes on to 4. tblGara and
    // tblTipoRisultato declare no key, so the schema itself accepts two rows with the same GaraId.
    // SQLite has no boolean type either; the index conditions below compare flags with 0 and 1, so
    // those are the values to store.
    static const QStringList s = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblAccount ("
                       "AccountId INTEGER NOT NULL PRIMARY KEY, "
                       "AccountUsername NVARCHAR(50) NULL, "
                       "AccountPassword NVARCHAR(50) NULL, "
                       "AccountDescrizione NVARCHAR(250) NULL, "
                       "AccountValido INT NOT NULL, "
                       "AccountUtenteId INT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblGara ("
                       "GaraId INTEGER NOT NULL, "
                       "GaraIdPortale INTEGER NULL, "
                       "GaraRifStatoReferto INTEGER NOT NULL, "
                       "GaraStato INTEGER NOT NULL, "
                       "GaraMaxSostituzioni INTEGER NULL, "
                       "GaraMaxTimeout INTEGER NULL, "
                       "GaraMaxGiocatori INTEGER NULL, "
                       "GaraMaxGiocatori1 INTEGER NULL, "
                       "GaraMaxGiocatori2 INTEGER NULL, "
                       "GaraMaxLiberi INTEGER NULL, "
                       "GaraMaxBattutePerTurno INTEGER NULL, "
                       "GaraCambioCampoUltimoSet INTEGER NULL, "
                       "GaraCampionatoNome NVARCHAR(150) NULL, "
                       "GaraCampionatoSerie NVARCHAR(150) NULL, "
                       "GaraCampionatoManifestazione NVARCHAR(150) NULL, "
                       "GaraCampionatoDivisione NVARCHAR(20) NULL, "
                       "GaraCampionatoFase NVARCHAR(150) NULL, "
                       "GaraPointLimit INTEGER NULL, "
                       "GaraPointLimitUltimoSet INTEGER NULL, "
                       "GaraScartoVincita INTEGER NULL, "
                       "GaraGoldenSet INTEGER NULL, "
                       "GaraGoldenSetPointLimit INTEGER NULL, "
                       "GaraGoldenSetDistanzaVincitaSet INTEGER NULL, "
                       "GaraGoldenSetCambioCampo INTEGER NULL, "
                       "GaraPointLimitMax INTEGER NULL, "
                       "GaraPointLimitMaxUltimoSet INTEGER NULL, "
                       "GaraGoldenSetPointLimitMax INTEGER NULL, "
                       "GaraDataOra TIMESTAMP NULL, "
                       "GaraDataOraInizio TIMESTAMP NULL, "
                       "GaraDataOraFine TIMESTAMP NULL, "
                       "GaraNumero INTEGER NULL, "
                       "GaraCodice NVARCHAR(50) NULL, "
                       "GaraImpiantoNome NVARCHAR(150) NULL, "
                       "GaraImpiantoCodice NVARCHAR(50) NULL, "
                       "GaraImpiantoLuogo NVARCHAR NULL, "
                       "GaraSocietaCasaCodice NVARCHAR(20) NULL, "
                       "GaraSquadraCasaId INTEGER NULL, "
                       "GaraSquadraCasaNome NVARCHAR(150) NULL, "
                       "GaraSquadraCasaNome2 NVARCHAR(150) NULL, "
                       "GaraSocietaOspiteCodice NVARCHAR(20) NULL, "
                       "GaraSquadraOspiteId INTEGER NULL, "
                       "GaraSquadraOspiteNome NVARCHAR(150) NULL, "
                       "GaraSquadraOspiteNome2 NVARCHAR(150) NULL, "
                       "GaraArbitro1RifPersona INTEGER NULL, "
                       "GaraArbitro2RifPersona INTEGER NULL, "
                       "GaraSegnapuntiRifPersona INTEGER NULL, "
                       "GaraSquadraCasaAB NVARCHAR(1) NULL, "
                       "GaraSquadraCasaMatricolaA NVARCHAR(10) NULL, "
                       "GaraSquadraCasaMatricolaVA NVARCHAR(10) NULL, "
                       "GaraSquadraCasaMatricolaFT NVARCHAR(10) NULL, "
                       "GaraSquadraCasaMatricolaM NVARCHAR(10) NULL, "
                       "GaraSquadraCasaMatricolaD NVARCHAR(10) NULL, "
                       "GaraSquadraCasaMatricolaAP NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaA NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaVA NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaFT NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaM NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaD NVARCHAR(10) NULL, "
                       "GaraSquadraOspiteMatricolaAP NVARCHAR(10) NULL, "
                       "GaraPuntiCasa INTEGER NOT NULL DEFAULT 0, "
                       "GaraPuntiOspite INTEGER NOT NULL DEFAULT 0, "
                       "GaraSelezionata BOOLEAN NOT NULL DEFAULT 0, "
                       "GaraSquadraCasaFirmaCapitano NVARCHAR(50000) NULL, "
                       "GaraSquadraOspiteFirmaCapitano NVARCHAR(50000) NULL, "
                       "GaraSquadraCasaFirmaAllenatore NVARCHAR(50000) NULL, "
                       "GaraSquadraOspiteFirmaAllenatore NVARCHAR(50000) NULL, "
                       "GaraFirmaPrimoArbitro NVARCHAR(50000) NULL, "
                       "GaraFirmaSecondoArbitro NVARCHAR(50000) NULL, "
                       "GaraFirmaSegnapunti NVARCHAR(50000) NULL, "
                       "GaraGoldenSetCasa INTEGER NULL, "
                       "GaraGoldenSetOspite INTEGER NULL, "
                       "GaraFirmaGsPrimoArbitro NVARCHAR(50000) NULL, "
                       "GaraFirmaGsSecondoArbitro NVARCHAR(50000) NULL, "
                       "GaraFirmaGsSegnapunti NVARCHAR(50000) NULL, "
                       "GaraCodiceSbloccoReferto NVARCHAR(10) NULL, "
                       "GaraCampionatoCambioCampoOpzionale BOOLEAN NOT NULL DEFAULT 0, "
                       "GaraConCambioCampo BOOLEAN NULL, "
                       "GaraConAllenatorePraticante BOOLEAN NULL, "
                       "GaraRegoleMistoMinF INTEGER NULL, "
                       "GaraRegoleMistoMaxF INTEGER NULL, "
                       "GaraRegoleMistoInCampoMinF INTEGER NULL, "
                       "GaraRegoleMistoInCampoMaxF INTEGER NULL, "
                       "GaraRegoleMistoMinM INTEGER NULL, "
                       "GaraRegoleMistoMaxM INTEGER NULL, "
                       "GaraRegoleMistoInCampoMinM INTEGER NULL, "
                       "GaraRegoleMistoInCampoMaxM INTEGER NULL, "
                       "GaraRegoleMistoBloccante BOOLEAN NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblTipoRisultato ("
                       "TipoRisultatoRifGara INTEGER NOT NULL, "
                       "TipoRisultatoSetCasa INTEGER NOT NULL, "
                       "TipoRisultatoSetOspite INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblPersona ("
                       "PersonaId INTEGER NOT NULL PRIMARY KEY, "
                       "PersonaRifGara INTEGER NOT NULL, "
                       "PersonaRifTipoPersona INTEGER NOT NULL, "
                       "PersonaSJ BOOLEAN NOT NULL DEFAULT 0, "
                       "PersonaCasa BOOLEAN NULL, "
                       "PersonaNome NVARCHAR(50) NOT NULL, "
                       "PersonaMatricola NVARCHAR(10) NOT NULL, "
                       "PersonaDataNascita TIMESTAMP NULL, "
                       "PersonaSesso NVARCHAR(1) NULL, "
                       "PersonaComitato NVARCHAR(50) NOT NULL, "
                       "PersonaPasswordCrypt NVARCHAR(50) NULL, "
                       "PersonaRiferimentoCamp3 NVARCHAR(50) NULL, "
                       "PersonaFunzione NVARCHAR(2) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblAtleta ("
                       "AtletaId INTEGER NOT NULL PRIMARY KEY, "
                       "AtletaMatricola NVARCHAR(10) NOT NULL, "
                       "AtletaRifGara INTEGER NOT NULL, "
                       "AtletaCasa BOOLEAN NOT NULL, "
                       "AtletaNumeroMaglia INTEGER NULL, "
                       "AtletaCapitano BOOLEAN NOT NULL, "
                       "AtletaLibero1 BOOLEAN NOT NULL, "
                       "AtletaLibero2 BOOLEAN NOT NULL, "
                       "AtletaInfortunato BOOLEAN NOT NULL, "
                       "AtletaEscluso BOOLEAN NOT NULL DEFAULT 0, "
                       "AtletaNumeroMagliaCambiato INTEGER NULL, "
                       "AtletaRiferimentoCamp3 NVARCHAR(50) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSet ("
                       "SetId INTEGER NOT NULL PRIMARY KEY, "
                       "SetRifGara INTEGER NOT NULL, "
                       "SetNumero INTEGER NOT NULL, "
                       "SetPuntiCasa INTEGER NULL, "
                       "SetPuntiOspite INTEGER NULL, "
                       "SetSquadraSxAB NVARCHAR(1) NOT NULL, "
                       "SetPossessoPallaAB NVARCHAR(1) NOT NULL, "
                       "SetDecisivo BOOLEAN NOT NULL, "
                       "SetTerminato BOOLEAN NOT NULL, "
                       "SetStato INTEGER NOT NULL, "
                       "SetDataOraInizio TIMESTAMP NULL, "
                       "SetDataOraFine TIMESTAMP NULL, "
                       "SetGoldenSet BOOLEAN NULL, "
                       "SetPuntiSetSuccessivoCasa INTEGER NULL, "
                       "SetPuntiSetSuccessivoOspite INTEGER NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblFormazione ("
                       "FormazioneId INTEGER NOT NULL PRIMARY KEY, "
                       "FormazioneRifGara INTEGER NOT NULL, "
                       "FormazioneSquadraAB NVARCHAR(1) NOT NULL, "
                       "FormazioneSetNumero INTEGER NOT NULL, "
                       "FormazionePosizione INTEGER NOT NULL, "
                       "FormazioneNumeroMaglia INTEGER NOT NULL, "
                       "FormazioneCambioNumeroMaglia INTEGER NULL, "
                       "FormazioneCambioNumeroMagliaSZ INTEGER NULL, "
                       "FormazioneCambioNumeroMagliaLibero INTEGER NULL, "
                       "FormazioneCambioPunteggio NVARCHAR(5) NULL, "
                       "FormazioneCambioPunteggio2 NVARCHAR(5) NULL, "
                       "FormazioneCambioPunteggioSZ NVARCHAR(5) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblUfficialeGara ("
                       "UfficialeGaraId INTEGER NOT NULL PRIMARY KEY, "
                       "UfficialeGaraRifGara INTEGER NOT NULL, "
                       "UfficialeGaraNome NVARCHAR(50) NOT NULL, "
                       "UfficialeGaraRuolo NVARCHAR(1) NOT NULL, "
                       "UfficialeGaraMatricola NVARCHAR(10) NOT NULL, "
                       "UfficialeGaraComitato NVARCHAR(50) NOT NULL, "
                       "UfficialeGaraSJ BOOLEAN NOT NULL, "
                       "UfficialeGaraPasswordCrypt NVARCHAR(50) NULL, "
                       "UfficialeGaraInfoCertAlias NVARCHAR(250) NULL, "
                       "UfficialeGaraInfoCertPin NVARCHAR(10) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblScout ("
                       "ScoutId INTEGER NOT NULL PRIMARY KEY, "
                       "ScoutRifGara INTEGER NOT NULL, "
                       "ScoutSquadraSxAB NVARCHAR(1) NOT NULL, "
                       "ScoutNumeroSet INTEGER NOT NULL, "
                       "ScoutDataOra TIMESTAMP NOT NULL, "
                       "ScoutSquadra NVARCHAR(1) NULL, "
                       "ScoutPuntiCasa INTEGER NOT NULL, "
                       "ScoutPuntiOspite INTEGER NOT NULL, "
                       "ScoutFormazioneCasaOffset INTEGER NOT NULL, "
                       "ScoutFormazioneOspiteOffset INTEGER NOT NULL, "
                       "ScoutPossessoPallaAB NVARCHAR(1) NOT NULL, "
                       "ScoutAzioneTipo NVARCHAR(5) NOT NULL, "
                       "ScoutAzioneVars NVARCHAR(100) NOT NULL, "
                       "ScoutRicorsivo BOOLEAN NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblOsservazione ("
                       "OsservazioneId INTEGER NOT NULL PRIMARY KEY, "
                       "OsservazioneRifGara INTEGER NOT NULL, "
                       "OsservazioneNumeroSet INTEGER NULL, "
                       "OsservazioneDataOra TIMESTAMP NULL, "
                       "OsservazioneSquadraAB NVARCHAR(1) NULL, "
                       "OsservazionePuntiCasa INTEGER NULL, "
                       "OsservazionePuntiOspite INTEGER NULL, "
                       "OsservazioneTesto NVARCHAR(1000) NULL, "
                       "OsservazioneGoldenSet BOOLEAN NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSanzione ("
                       "SanzioneId INTEGER NOT NULL PRIMARY KEY, "
                       "SanzioneRifGara INTEGER NOT NULL, "
                       "SanzioneRifTipoPersona INTEGER NOT NULL, "
                       "SanzioneMatricola NVARCHAR(10) NULL, "
                       "SanzioneRifScout INTEGER NULL, "
                       "SanzioneSquadra NVARCHAR(1) NULL, "
                       "SanzioneNumeroSet INTEGER NULL, "
                       "SanzioneTipo NVARCHAR(2) NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblErroreDb ("
                       "ErroreDbId INTEGER NOT NULL PRIMARY KEY, "
                       "ErroreDbDataOra TIMESTAMP NULL, "
                       "ErroreDbRifGara INTEGER NULL, "
                       "ErroreDbSql NVARCHAR(1000) NULL, "
                       "ErroreDbMessaggio TEXT NULL, "
                       "ErroreDbCodice NVARCHAR(20) NULL, "
                       "ErroreDbUtenteId INTEGER NULL, "
                       "ErroreDbVersioneApp NVARCHAR(50) NULL, "
                       "ErroreDbPiattaformaOS NVARCHAR(100) NULL, "
                       "ErroreDbModelloDevice NVARCHAR(150) NULL, "
                       "ErroreDbTipoErrore NVARCHAR(20) NULL, "
                       "ErroreDbModulo NVARCHAR(150) NULL, "
                       "ErroreDbStackTrace TEXT NULL, "
                       "ErroreDbHashErrore NVARCHAR(32) NULL, "
                       "ErroreDbDatiContesto TEXT NULL, "
                       "ErroreDbWidget NVARCHAR(500) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblRegolaAtleti ("
                       "RegolaAtletiId INTEGER NOT NULL PRIMARY KEY, "
                       "RegolaAtletiRifGara INTEGER NOT NULL, "
                       "RegolaAtletiTipoUnder BOOLEAN NOT NULL, "
                       "RegolaAtletiAnno INTEGER NOT NULL, "
                       "RegolaAtletiMinimoAReferto INTEGER NULL, "
                       "RegolaAtletiSempreInCampo INTEGER NULL, "
                       "RegolaAtletiMassimoAReferto INTEGER NULL, "
                       "RegolaAtletiMassimoInCampo INTEGER NULL, "
                       "RegolaAtletiTipoBlocco INTEGER NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblSincro ("
                       // AUTOINCREMENT: an id once given never comes back, even after the newest
                       // row is deleted, so a match's chain never names two items alike.
                       "SincroId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                       "SincroRifGara INTEGER NOT NULL, "
                       "SincroDataOra TIMESTAMP NOT NULL, "
                       "SincroDati NVARCHAR(50000) NULL, "
                       "SincroInElaborazione BOOLEAN NOT NULL, "
                       "SincroDataOraInizioElaborazione TIMESTAMP NULL, "
                       "SincroDataOraFineElaborazione TIMESTAMP NULL, "
                       "SincroTentativo INTEGER NOT NULL, "
                       "SincroError NVARCHAR(50) NULL, "
                       "SincroProgressivo INTEGER NULL, "
                       "SincroCompletata BOOLEAN NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblVar ("
                       "VarId INTEGER NOT NULL PRIMARY KEY, "
                       "VarNome NVARCHAR(50) NOT NULL, "
                       "VarValore NVARCHAR(255) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblNoteGara ("
                       "NoteGaraId INTEGER NOT NULL PRIMARY KEY, "
                       "NoteGaraRifGara INTEGER NOT NULL, "
                       "NoteGaraRifUtente INTEGER NOT NULL, "
                       "NoteGaraDataOra TIMESTAMP NULL, "
                       "NoteGaraSetNumero INTEGER NULL, "
                       "NoteGaraPunteggio NVARCHAR(5) NULL, "
                       "NoteGaraCosa NVARCHAR(50) NULL, "
                       "NoteGaraCasa BOOLEAN NULL, "
                       "NoteGaraAB NVARCHAR(1) NULL, "
                       "NoteGaraVars NVARCHAR(1000) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblArchivioAtleta ("
                       "ArchivioAtletaId INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "ArchivioAtletaRifGara INTEGER NOT NULL, "
                       "ArchivioAtletaCasa BOOLEAN NOT NULL, "
                       "ArchivioAtletaMatricola NVARCHAR(10) NOT NULL, "
                       "ArchivioAtletaNome NVARCHAR(50) NOT NULL, "
                       "ArchivioAtletaDataNascita TIMESTAMP NULL, "
                       "ArchivioAtletaSesso NVARCHAR(1) NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS error_logs ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "message TEXT, "
                       "url TEXT, "
                       "line INTEGER, "
                       "column_num INTEGER, "
                       "error TEXT, "
                       "UtenteId TEXT, "
                       "GaraId TEXT, "
                       "timestamp DATETIME DEFAULT CURRENT_TIMESTAMP)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblColorPreset ("
                       "ColorPresetId INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "ColorPresetNome NVARCHAR(100) NOT NULL, "
                       "ColorPresetCampoEsterno NVARCHAR(20) NOT NULL, "
                       "ColorPresetCampo NVARCHAR(20) NOT NULL, "
                       "ColorPresetSquadraA NVARCHAR(20) NOT NULL, "
                       "ColorPresetTestoSquadraA NVARCHAR(20) NOT NULL, "
                       "ColorPresetSquadraB NVARCHAR(20) NOT NULL, "
                       "ColorPresetTestoSquadraB NVARCHAR(20) NOT NULL, "
                       "ColorPresetLiberoA NVARCHAR(20) NOT NULL, "
                       "ColorPresetLiberoB NVARCHAR(20) NOT NULL, "
                       "ColorPresetTestoLiberoA NVARCHAR(20) NOT NULL, "
                       "ColorPresetTestoLiberoB NVARCHAR(20) NOT NULL)"),
    };
    return s;
}

// To be run in order and after platformStatements, since an index can't be created on a table that
// isn't there. The list can be repeated on the same file: CREATE skips a name already present and
// DROP one already gone. CREATE looks only at the name, so a changed definition under an old name
// would leave existing files with the old index. A replaced index therefore needs a new name and a
// DROP for the former one, as with ixSincroPendenti and ixSincroDaInviare.
const QStringList& platformIndexes()
{
    // SQLite uses an index that has a WHERE only for a query whose own condition implies it. A
    // read of pending items has to state SincroCompletata = 0; otherwise it falls back to another
    // index or a full scan, without any error. For a match with 300 items sent and 2 pending,
    // ixSincroGara holds 302 entries and ixSincroDaInviare 2. ixScoutGara ends in ScoutId, so the
    // events of one set can be read in id order without a sort. No index here is UNIQUE, so none
    // refuses a duplicate.
    static const QStringList s = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixGara ON tblGara (GaraId)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixTipoRisultatoGara ON tblTipoRisultato (TipoRisultatoRifGara)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixPersonaGara ON tblPersona (PersonaRifGara, PersonaCasa, "
                       "PersonaMatricola)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixAtletaGara ON tblAtleta (AtletaRifGara, AtletaCasa, AtletaMatricola)"),
        // A side-out looks for a team's liberos: two entries instead of the whole roster.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixAtletaLiberi ON tblAtleta (AtletaRifGara, AtletaCasa) WHERE "
                       "AtletaLibero1 = 1 OR AtletaLibero2 = 1"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixSetGara ON tblSet (SetRifGara, SetNumero)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixFormazioneGara ON tblFormazione (FormazioneRifGara, "
                       "FormazioneSetNumero, FormazioneSquadraAB)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixUfficialeGaraGara ON tblUfficialeGara (UfficialeGaraRifGara)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixScoutGara ON tblScout (ScoutRifGara, ScoutNumeroSet, ScoutId)"),
        // Only the events that the engine looks up by kind (sanctions, libero moves) are indexed by
        // kind: a rally's point adds no entry, so its commit writes one page less. The queries
        // name the same kinds in the same order, which is what lets SQLite use these.
        QStringLiteral("DROP INDEX IF EXISTS ixScoutTipo"),
        // The sanctions' index of older files stated the kinds as an IN list (see ORVENTO_SCOUT_SANZIONE).
        QStringLiteral("DROP INDEX IF EXISTS ixScoutSanzioni"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixScoutProvvedimenti ON tblScout (ScoutRifGara, ScoutId) WHERE "
                       ORVENTO_SCOUT_SANZIONE),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixScoutLibero ON tblScout (ScoutRifGara, ScoutSquadra) WHERE "
                       "ScoutAzioneTipo IN ('LI', 'LS')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixOsservazioneGara ON tblOsservazione (OsservazioneRifGara, "
                       "OsservazioneNumeroSet)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixSanzioneGara ON tblSanzione (SanzioneRifGara, SanzioneNumeroSet)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixRegolaAtletiGara ON tblRegolaAtleti (RegolaAtletiRifGara)"),
        // The chain (newest item of a match) and the pending items of a match in queue order.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixSincroGara ON tblSincro (SincroRifGara, SincroId)"),
        // Only the unfinished items: a completion takes its entry out (instead of moving it among
        // every item ever sent), and the drain's reads search a small index.
        QStringLiteral("DROP INDEX IF EXISTS ixSincroPendenti"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixSincroDaInviare ON tblSincro (SincroRifGara, SincroId) WHERE "
                       "SincroCompletata = 0"),
        // Items left marked as being sent (by an older version): each pass looks for them, and
        // finds them here instead of reading every item ever queued.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixSincroAppese ON tblSincro (SincroId) WHERE SincroInElaborazione = 1"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixVarNome ON tblVar (VarNome)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixNoteGaraGara ON tblNoteGara (NoteGaraRifGara)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ixArchivioAtletaGara ON tblArchivioAtleta (ArchivioAtletaRifGara, "
                       "ArchivioAtletaCasa)"),
    };
    return s;
}

// Written out by hand beside platformStatements, with 19 entries in each. Entry 2 here,
// tblTipoRisultato, belongs to entry 2 there, counting from zero, and nothing at run time checks
// that the names agree: two entries swapped would give each table the other's columns.
// tblPiattaforma is absent, so code that walks this list does not reach that table.
const QStringList& platformTables()
{
    static const QStringList s = {
        QStringLiteral("tblAccount"),
        QStringLiteral("tblGara"),
        QStringLiteral("tblTipoRisultato"),
        QStringLiteral("tblPersona"),
        QStringLiteral("tblAtleta"),
        QStringLiteral("tblSet"),
        QStringLiteral("tblFormazione"),
        QStringLiteral("tblUfficialeGara"),
        QStringLiteral("tblScout"),
        QStringLiteral("tblOsservazione"),
        QStringLiteral("tblSanzione"),
        QStringLiteral("tblErroreDb"),
        QStringLiteral("tblRegolaAtleti"),
        QStringLiteral("tblSincro"),
        QStringLiteral("tblVar"),
        QStringLiteral("tblNoteGara"),
        QStringLiteral("tblArchivioAtleta"),
        QStringLiteral("error_logs"),
        QStringLiteral("tblColorPreset"),
    };
    return s;
}

// The names come in declaration order and describe the tables as written here, not as they stand
// in an open file, which may lack a newer column. The lookup is case-sensitive, unlike SQLite's
// own: "tblvar" finds nothing here although SQL would accept it. An unknown name gives an empty
// list and no error, so a caller that builds SQL from the answer has to test for emptiness first.
QStringList columnsOf(const QString& table)
{
    // The texts are parsed on the first call, and later calls only look up the result. The
    // initialiser calls other functions of this namespace, so none of those may call columnsOf in
    // turn: entering a local static again while it is being initialised is undefined behaviour.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> h;
        // Added by name because the table is in neither of the paired lists; the loop below
        // supplies the other 19, which makes 20 entries.
        h.insert(QStringLiteral("tblPiattaforma"), columnsFromStatement(piattaformaStatement()));
        const QStringList& tables = platformTables();
        // The index runs over the names, so there have to be at least as many statements: a name
        // without its statement would read past the end of that list, while a statement without
        // its name would be left out of the hash unnoticed. At i = 14 the name tblVar meets the
        // text that declares VarId, VarNome and VarValore.
        for (qsizetype i = 0; i < tables.size(); ++i)
            h.insert(tables.at(i), columnsFromStatement(platformStatements().at(i)));
        return h;
    }();
    // value() answers a missing key with an empty list and adds nothing to the hash, so calls from
    // several threads only read it. The list is returned by value: a caller that changes its copy
    // leaves the cached one as it was.
    return columns.value(table);
}

// Name and value pairs, 18 in all: eight plain settings, then ten colours. Numbers and flags are
// texts too, as VarValore in tblVar is a text column, so a reader has to convert them. A vector
// keeps the written order, which a QHash would not, and colorKeys passes that order on. The names
// serve as keys, but neither this list nor the plain index on VarNome refuses a duplicate.
const std::vector<std::pair<QString, QString>>& defaultVars()
{
    // Names have to match letter for letter, so AvvisoCapitantoInCampo is found only with exactly
    // this spelling, and changing it here would part it from any value stored under it. Colours
    // come in two lengths, "#666" being the short form of "#666666", so a reader has to accept
    // both. The ten colours follow the order of the colour columns in tblColorPreset, though no
    // code here ties one to the other.
    static const std::vector<std::pair<QString, QString>> v = {
        {QStringLiteral("SecondiIntervalloSet"), QStringLiteral("180")},
        {QStringLiteral("SecondiIntervalloGoldenSet"), QStringLiteral("300")},
        {QStringLiteral("MinutiTolleranzaOrarioFuturo"), QStringLiteral("1")},
        {QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("3")},
        {QStringLiteral("RiferimentoCamp3Obbligatorio"), QStringLiteral("0")},
        {QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("0")},
        {QStringLiteral("SuggerimentoLibero"), QStringLiteral("0")},
        {QStringLiteral("LetteraCapitano"), QStringLiteral("C")},
        {QStringLiteral("--colore-campo-esterno"), QStringLiteral("#61995e")},
        {QStringLiteral("--colore-campo"), QStringLiteral("#e19b4e")},
        {QStringLiteral("--colore-squadra-a"), QStringLiteral("#bcfdf7")},
        {QStringLiteral("--colore-testo-squadra-a"), QStringLiteral("#666")},
        {QStringLiteral("--colore-squadra-b"), QStringLiteral("#eee")},
        {QStringLiteral("--colore-testo-squadra-b"), QStringLiteral("#666")},
        {QStringLiteral("--colore-libero-a"), QStringLiteral("#9BC1FF")},
        {QStringLiteral("--colore-libero-b"), QStringLiteral("#9BC1FF")},
        {QStringLiteral("--colore-testo-libero-a"), QStringLiteral("#666")},
        {QStringLiteral("--colore-testo-libero-b"), QStringLiteral("#666")},
    };
    return v;
}

// Selects by the prefix "--colore-", so a colour added to defaultVars with that prefix turns up
// here without another change, and one named differently stays out. Ten of the 18 names pass, from
// --colore-campo-esterno to --colore-testo-libero-b.
const QStringList& colorKeys()
{
    // Filtering once is enough because defaultVars does not change while the program runs. The
    // list is filled inside the initialiser, so a second thread waits for it and can't see it half
    // built.
    static const QStringList keys = [] {
        QStringList k;
        for (const auto& [name, value] : defaultVars()) {
            // The comparison is case-sensitive and includes both leading dashes and the one that
            // follows: "--Colore-campo" or "--colorecampo" would not count as a colour.
            if (name.startsWith(QLatin1String("--colore-")))
                k << name;
        }
        return k;
    }();
    return keys;
}

// Goes through the pairs from the start, which is cheap for so few, and answers with the first
// match: "--colore-squadra-b" gives "#eee". A null text means that the key is not a known colour,
// so a caller has to handle it before using the answer as one.
QString defaultColor(const QString& key)
{
    for (const auto& [name, value] : defaultVars()) {
        // The prefix test keeps out settings that are not colours: "LetteraCapitano" is in the
        // list, but asking for it gives a null text and not "C". It is the same test as in
        // colorKeys, and the two have to change together to agree on what counts as a colour.
        if (name == key && name.startsWith(QLatin1String("--colore-")))
            return value;
    }
    return {};
}

} // namespace Schema
