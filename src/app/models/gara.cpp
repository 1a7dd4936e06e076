/*
 * Loads a match from its database row, makes changed copies of it, and answers a few questions
 * about its reference code. fromMap sends each column through a single RowReader and hands the
 * filled match to result(). copyWith never alters the match it is called on: it copies the whole
 * object and lets each entry of GaraChanges act on its own field. hasCodice, riferimento and
 * isTest work only from fields already loaded, so they give a useful answer only after fromMap or
 * an equivalent filling.
 */
#include "models/gara.h"

#include "models/row_reader.h"

// Each column is named "Gara" followed by the field's name with a capital first letter. The names
// are plain strings, so the compiler can't catch a misspelt one; when a field is added or renamed,
// check its column by hand. Values are looked up by name in the map, so the order of the columns
// in the row has no effect on them.
DbResult<Gara> Gara::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Gara g;
    // The id is the only column of the match read as required; the others go through the optional,
    // defaulting, tolerant or loose readers.
    g.id = r.reqInt(QStringLiteral("GaraId"));
    g.idPortale = r.optInt(QStringLiteral("GaraIdPortale"));
    // The two states use intOr0, as the points of the two teams do further down, while the
    // portal's id just above stays optional so that its absence can be told from a number.
    g.rifStatoReferto = r.intOr0(QStringLiteral("GaraRifStatoReferto"));
    g.stato = r.intOr0(QStringLiteral("GaraStato"));
    // These seven limits go through tolerantInt, not the optInt used for the point limits below.
    // Keep a new limit of this kind with the same reader so that the group is read alike.
    g.maxSostituzioni = r.tolerantInt(QStringLiteral("GaraMaxSostituzioni"));
    g.maxTimeout = r.tolerantInt(QStringLiteral("GaraMaxTimeout"));
    g.maxGiocatori = r.tolerantInt(QStringLiteral("GaraMaxGiocatori"));
    g.maxGiocatori1 = r.tolerantInt(QStringLiteral("GaraMaxGiocatori1"));
    g.maxGiocatori2 = r.tolerantInt(QStringLiteral("GaraMaxGiocatori2"));
    g.maxLiberi = r.tolerantInt(QStringLiteral("GaraMaxLiberi"));
    g.maxBattutePerTurno = r.tolerantInt(QStringLiteral("GaraMaxBattutePerTurno"));
    g.cambioCampoUltimoSet = r.optInt(QStringLiteral("GaraCambioCampoUltimoSet"));
    g.campionatoNome = r.optText(QStringLiteral("GaraCampionatoNome"));
    g.campionatoSerie = r.optText(QStringLiteral("GaraCampionatoSerie"));
    g.campionatoManifestazione = r.optText(QStringLiteral("GaraCampionatoManifestazione"));
    g.campionatoDivisione = r.optText(QStringLiteral("GaraCampionatoDivisione"));
    g.campionatoFase = r.optText(QStringLiteral("GaraCampionatoFase"));
    // The point rules come in three sets of columns: ordinary sets, the last set and the golden
    // set. Each has its own limit and its own maximum, and they are loaded as they stand, with no
    // fallback from one to another here; code that uses them must handle a missing value.
    g.pointLimit = r.optInt(QStringLiteral("GaraPointLimit"));
    g.pointLimitUltimoSet = r.optInt(QStringLiteral("GaraPointLimitUltimoSet"));
    g.scartoVincita = r.optInt(QStringLiteral("GaraScartoVincita"));
    g.goldenSet = r.optInt(QStringLiteral("GaraGoldenSet"));
    g.goldenSetPointLimit = r.optInt(QStringLiteral("GaraGoldenSetPointLimit"));
    g.goldenSetDistanzaVincitaSet = r.optInt(QStringLiteral("GaraGoldenSetDistanzaVincitaSet"));
    g.goldenSetCambioCampo = r.optInt(QStringLiteral("GaraGoldenSetCambioCampo"));
    g.pointLimitMax = r.optInt(QStringLiteral("GaraPointLimitMax"));
    g.pointLimitMaxUltimoSet = r.optInt(QStringLiteral("GaraPointLimitMaxUltimoSet"));
    g.goldenSetPointLimitMax = r.optInt(QStringLiteral("GaraGoldenSetPointLimitMax"));
    // The three times use optDateText instead of optText, so they take the reader's date path; a
    // further time column should do the same.
    g.dataOra = r.optDateText(QStringLiteral("GaraDataOra"));
    g.dataOraInizio = r.optDateText(QStringLiteral("GaraDataOraInizio"));
    g.dataOraFine = r.optDateText(QStringLiteral("GaraDataOraFine"));
    g.numero = r.optInt(QStringLiteral("GaraNumero"));
    g.codice = r.optText(QStringLiteral("GaraCodice"));
    g.impiantoNome = r.optText(QStringLiteral("GaraImpiantoNome"));
    g.impiantoCodice = r.optText(QStringLiteral("GaraImpiantoCodice"));
    g.impiantoLuogo = r.optText(QStringLiteral("GaraImpiantoLuogo"));
    g.societaCasaCodice = r.optText(QStringLiteral("GaraSocietaCasaCodice"));
    g.squadraCasaId = r.optInt(QStringLiteral("GaraSquadraCasaId"));
    g.squadraCasaNome = r.optText(QStringLiteral("GaraSquadraCasaNome"));
    g.squadraCasaNome2 = r.optText(QStringLiteral("GaraSquadraCasaNome2"));
    g.societaOspiteCodice = r.optText(QStringLiteral("GaraSocietaOspiteCodice"));
    g.squadraOspiteId = r.optInt(QStringLiteral("GaraSquadraOspiteId"));
    g.squadraOspiteNome = r.optText(QStringLiteral("GaraSquadraOspiteNome"));
    g.squadraOspiteNome2 = r.optText(QStringLiteral("GaraSquadraOspiteNome2"));
    g.arbitro1RifPersona = r.optInt(QStringLiteral("GaraArbitro1RifPersona"));
    g.arbitro2RifPersona = r.optInt(QStringLiteral("GaraArbitro2RifPersona"));
    g.segnapuntiRifPersona = r.optInt(QStringLiteral("GaraSegnapuntiRifPersona"));
    // From here the home team's columns come first and the visitors' follow with the same
    // suffixes. Only the home team has an AB column, so there is no visiting field to load for it.
    g.squadraCasaAB = r.optText(QStringLiteral("GaraSquadraCasaAB"));
    g.squadraCasaMatricolaA = r.optText(QStringLiteral("GaraSquadraCasaMatricolaA"));
    g.squadraCasaMatricolaVA = r.optText(QStringLiteral("GaraSquadraCasaMatricolaVA"));
    g.squadraCasaMatricolaFT = r.optText(QStringLiteral("GaraSquadraCasaMatricolaFT"));
    g.squadraCasaMatricolaM = r.optText(QStringLiteral("GaraSquadraCasaMatricolaM"));
    g.squadraCasaMatricolaD = r.optText(QStringLiteral("GaraSquadraCasaMatricolaD"));
    g.squadraCasaMatricolaAP = r.optText(QStringLiteral("GaraSquadraCasaMatricolaAP"));
    g.squadraOspiteMatricolaA = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaA"));
    g.squadraOspiteMatricolaVA = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaVA"));
    g.squadraOspiteMatricolaFT = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaFT"));
    g.squadraOspiteMatricolaM = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaM"));
    g.squadraOspiteMatricolaD = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaD"));
    g.squadraOspiteMatricolaAP = r.optText(QStringLiteral("GaraSquadraOspiteMatricolaAP"));
    // Points are read with intOr0, whereas the golden set's points below use optInt and can
    // therefore be none, which is different from a score of 0.
    g.puntiCasa = r.intOr0(QStringLiteral("GaraPuntiCasa"));
    g.puntiOspite = r.intOr0(QStringLiteral("GaraPuntiOspite"));
    // This flag and campionatoCambioCampoOpzionale use looseFlag, which takes no part in telling a
    // missing value apart; the flags read with looseOptFlag are the ones kept as optional.
    g.selezionata = r.looseFlag(QStringLiteral("GaraSelezionata"));
    g.squadraCasaFirmaCapitano = r.optText(QStringLiteral("GaraSquadraCasaFirmaCapitano"));
    g.squadraOspiteFirmaCapitano = r.optText(QStringLiteral("GaraSquadraOspiteFirmaCapitano"));
    g.squadraCasaFirmaAllenatore = r.optText(QStringLiteral("GaraSquadraCasaFirmaAllenatore"));
    g.squadraOspiteFirmaAllenatore = r.optText(QStringLiteral("GaraSquadraOspiteFirmaAllenatore"));
    g.firmaPrimoArbitro = r.optText(QStringLiteral("GaraFirmaPrimoArbitro"));
    g.firmaSecondoArbitro = r.optText(QStringLiteral("GaraFirmaSecondoArbitro"));
    g.firmaSegnapunti = r.optText(QStringLiteral("GaraFirmaSegnapunti"));
    g.goldenSetCasa = r.optInt(QStringLiteral("GaraGoldenSetCasa"));
    g.goldenSetOspite = r.optInt(QStringLiteral("GaraGoldenSetOspite"));
    g.firmaGsPrimoArbitro = r.optText(QStringLiteral("GaraFirmaGsPrimoArbitro"));
    g.firmaGsSecondoArbitro = r.optText(QStringLiteral("GaraFirmaGsSecondoArbitro"));
    g.firmaGsSegnapunti = r.optText(QStringLiteral("GaraFirmaGsSegnapunti"));
    g.codiceSbloccoReferto = r.optText(QStringLiteral("GaraCodiceSbloccoReferto"));
    g.campionatoCambioCampoOpzionale = r.looseFlag(QStringLiteral("GaraCampionatoCambioCampoOpzionale"));
    g.conCambioCampo = r.looseOptFlag(QStringLiteral("GaraConCambioCampo"));
    g.conAllenatorePraticante = r.looseOptFlag(QStringLiteral("GaraConAllenatorePraticante"));
    // The mixed-team rules are four pairs of minimum and maximum: women and men, each for the
    // whole team and for the players on court. Each bound is optional by itself, so one may be
    // present without the other.
    g.regoleMistoMinF = r.optInt(QStringLiteral("GaraRegoleMistoMinF"));
    g.regoleMistoMaxF = r.optInt(QStringLiteral("GaraRegoleMistoMaxF"));
    g.regoleMistoInCampoMinF = r.optInt(QStringLiteral("GaraRegoleMistoInCampoMinF"));
    g.regoleMistoInCampoMaxF = r.optInt(QStringLiteral("GaraRegoleMistoInCampoMaxF"));
    g.regoleMistoMinM = r.optInt(QStringLiteral("GaraRegoleMistoMinM"));
    g.regoleMistoMaxM = r.optInt(QStringLiteral("GaraRegoleMistoMaxM"));
    g.regoleMistoInCampoMinM = r.optInt(QStringLiteral("GaraRegoleMistoInCampoMinM"));
    g.regoleMistoInCampoMaxM = r.optInt(QStringLiteral("GaraRegoleMistoInCampoMaxM"));
    g.regoleMistoBloccante = r.looseOptFlag(QStringLiteral("GaraRegoleMistoBloccante"));
    return r.result(std::move(g));
}

// Only the 28 fields listed here can be changed this way. The id is copied along, so the result
// still refers to the same row, and points, golden set points, times and team names also keep
// their values. A new member of GaraChanges has no effect until a line for it is added here.
Gara Gara::copyWith(const GaraChanges& changes) const
{
    Gara g = *this;
    // Each change writes to the copy g, not to this object, and each touches a different field, so
    // the order of the lines doesn't matter.
    changes.conCambioCampo.applyTo(g.conCambioCampo);
    changes.firmaGsPrimoArbitro.applyTo(g.firmaGsPrimoArbitro);
    changes.firmaGsSecondoArbitro.applyTo(g.firmaGsSecondoArbitro);
    changes.firmaGsSegnapunti.applyTo(g.firmaGsSegnapunti);
    changes.firmaPrimoArbitro.applyTo(g.firmaPrimoArbitro);
    changes.firmaSecondoArbitro.applyTo(g.firmaSecondoArbitro);
    changes.firmaSegnapunti.applyTo(g.firmaSegnapunti);
    changes.goldenSet.applyTo(g.goldenSet);
    changes.goldenSetCambioCampo.applyTo(g.goldenSetCambioCampo);
    changes.goldenSetDistanzaVincitaSet.applyTo(g.goldenSetDistanzaVincitaSet);
    changes.goldenSetPointLimit.applyTo(g.goldenSetPointLimit);
    changes.squadraCasaAB.applyTo(g.squadraCasaAB);
    changes.squadraCasaFirmaAllenatore.applyTo(g.squadraCasaFirmaAllenatore);
    changes.squadraCasaFirmaCapitano.applyTo(g.squadraCasaFirmaCapitano);
    changes.squadraCasaMatricolaA.applyTo(g.squadraCasaMatricolaA);
    changes.squadraCasaMatricolaAP.applyTo(g.squadraCasaMatricolaAP);
    changes.squadraCasaMatricolaD.applyTo(g.squadraCasaMatricolaD);
    changes.squadraCasaMatricolaFT.applyTo(g.squadraCasaMatricolaFT);
    changes.squadraCasaMatricolaM.applyTo(g.squadraCasaMatricolaM);
    changes.squadraCasaMatricolaVA.applyTo(g.squadraCasaMatricolaVA);
    changes.squadraOspiteFirmaAllenatore.applyTo(g.squadraOspiteFirmaAllenatore);
    changes.squadraOspiteFirmaCapitano.applyTo(g.squadraOspiteFirmaCapitano);
    changes.squadraOspiteMatricolaA.applyTo(g.squadraOspiteMatricolaA);
    changes.squadraOspiteMatricolaAP.applyTo(g.squadraOspiteMatricolaAP);
    changes.squadraOspiteMatricolaD.applyTo(g.squadraOspiteMatricolaD);
    changes.squadraOspiteMatricolaFT.applyTo(g.squadraOspiteMatricolaFT);
    changes.squadraOspiteMatricolaM.applyTo(g.squadraOspiteMatricolaM);
    changes.squadraOspiteMatricolaVA.applyTo(g.squadraOspiteMatricolaVA);
    return g;
}

bool Gara::hasCodice() const
{
    // An empty code counts as no code, so riferimento can go on to the number instead of returning
    // an empty text.
    return codice.has_value() && !codice->isEmpty();
}

QString Gara::riferimento() const
{
    // The code comes before the number. With an empty code and number 42 the result is "42"; with
    // a code present the number isn't looked at.
    if (hasCodice())
        return *codice;
    // This tests whether the number is present, not its value, so a stored 0 gives "0". Only a
    // match with neither code nor number gives the empty text.
    if (numero)
        return QString::number(*numero);
    return QString();
}

bool Gara::isTest() const
{
    // The test match is recognised by its unlock code alone, compared exactly and with regard to
    // case. Checking has_value first keeps the dereference valid, and a match without an unlock
    // code is not a test.
    return codiceSbloccoReferto.has_value() && *codiceSbloccoReferto == QLatin1String(testMarker);
}
