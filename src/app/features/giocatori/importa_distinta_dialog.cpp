/*
 * Brings a team list from a chosen file onto the match: the file is picked, read on a worker
 * thread, compared with what the match already holds, and shown row by row for insertion. The
 * comparison dialog matches the rows once, when it is built, and gives each row an empty action
 * cell. aggiornaAzioni refills those cells whenever an insertion starts or ends, reading two
 * shared sets: m_inCorso holds the rows being inserted, m_inseriti the registration numbers
 * already written. A small prompt collects the player data the file lacks. The waits let the event
 * loop run, so widgets may vanish meanwhile and are held through guarded pointers.
 */
#include "features/giocatori/importa_distinta_dialog.h"

#include "core/theme/icone.h"
#include "core/utils/attesa_segnale.h"
#include "features/giocatori/distinta_file_picker.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/tesserati_provider.h"
#include "widgets/dialog_header.h"
#include "widgets/messenger.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroFuture>
#include <QCoroSignal>

namespace {

// The same red, #D32F2F, that the missing-data prompt uses for its error text.
const QColor kRossoAvviso(0xD3, 0x2F, 0x2F);

// An absent state gives an empty string, which cella takes as "no style". The trailing semicolon
// matters: the indicator cell appends a bold rule straight after this text.
QString testoColore(const std::optional<StatoCella>& s)
{
    return s ? QStringLiteral("color: %1;").arg(DistintaMatching::colore(*s).name()) : QString();
}

// The modal progress indicator of the reading: neither Escape nor a click beside it closes it.
class ProgressoLettura : public QDialog {
public:
    // The range 0 to 0 puts the bar in its busy state, since the length of the reading is not
    // known. The window has no frame, so no close button is offered either.
    explicit ProgressoLettura(QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("progressoDistinta"));
        setAccessibleName(QStringLiteral("Lettura del file"));
        setWindowModality(Qt::WindowModal);
        setWindowFlag(Qt::FramelessWindowHint);
        auto* l = new QVBoxLayout(this);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setAccessibleName(QStringLiteral("Lettura del file"));
        l->addWidget(bar);
    }
    // The only way out of the indicator. The flag is raised first, so that reject and closeEvent
    // let the closing through. With WA_DeleteOnClose set by the caller the object is deleted
    // afterwards, which is why the caller holds it in a QPointer.
    void chiudi()
    {
        m_chiudibile = true;
        done(QDialog::Accepted);
    }
    void reject() override
    {
        if (m_chiudibile)
            QDialog::reject();
    }

protected:
    // Covers the close requests that do not come as a reject, such as the window system asking the
    // window to close: until chiudi has run, the event is refused.
    void closeEvent(QCloseEvent* e) override
    {
        if (!m_chiudibile)
            e->ignore();
    }

private:
    bool m_chiudibile = false;
};

// With no widget, or no messenger found for it, the notice is dropped silently. Callers can
// therefore pass a guarded pointer that has become null during a wait.
void mostraAvviso(QWidget* w, const QString& testo, int ms)
{
    if (Messenger* m = w ? Messenger::of(w) : nullptr)
        m->showNotice(testo, ms);
}

// Plain text is forced because names and numbers come from the file: a name holding "<b>" is shown
// as written. Callers that need an icon switch the label to rich text afterwards and must escape
// the text themselves.
QLabel* cella(const QString& testo, QWidget* parent, const QString& stile = QString())
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    if (!stile.isEmpty())
        l->setStyleSheet(stile);
    return l;
}

// The kinds of file a team list comes in.
QStringList estensioniDistinta()
{
    return { QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("csv") };
}

} // namespace

// ---- arguments ----

ImportaDistintaArgs ImportaDistintaArgs::daStato(ProviderScope& scope, const Gara& gara, bool isCasa)
{
    // Gathers in one value what the dialog needs, so that matching does not go back to the state
    // holders. The lists are those of the moment of the call; only the notifiers are kept as
    // pointers, for the writes that follow.
    ImportaDistintaArgs a;
    a.gara = gara;
    a.isCasa = isCasa;
    const std::optional<QString>& nome = isCasa ? gara.squadraCasaNome : gara.squadraOspiteNome;
    // A missing name and an empty one are treated alike: both fall back to "Squadra Casa" or
    // "Squadra Ospite", so the dialog title has a team to show.
    a.nomeSquadra = nome && !nome->isEmpty() ? *nome : (isCasa ? QStringLiteral("Squadra Casa") : QStringLiteral("Squadra Ospite"));
    const auto& auth = scope.get<AuthNotifier>().state();
    // Without a platform, or with no list name set on it, nomeDistinta keeps the value the struct
    // starts with.
    if (auth.piattaforma && auth.piattaforma->nomeDistinta && !auth.piattaforma->nomeDistinta->isEmpty())
        a.nomeDistinta = *auth.piattaforma->nomeDistinta;
    GiocatoriNotifier& giocatori = scope.get<GiocatoriNotifier>();
    const GiocatoriState& s = giocatori.state();
    a.atletiSquadra = s.atleti(isCasa);
    a.atletiAltraSquadra = s.atleti(!isCasa);
    a.disponibili = s.disponibili(isCasa);
    // Decides later whether a new player without a birth date causes a question: with no athlete
    // rules the date is not asked for.
    a.hasRegoleAtleti = !s.regoleAtleti.isEmpty();
    // Only the division code "X" counts as mixed; a match without a division does not. For a mixed
    // match insGiocatore asks the sex of each new player.
    a.isMisto = gara.campionatoDivisione.value_or(QString()) == QLatin1String("X");
    a.giocatoriNotifier = &giocatori;
    a.tesseratiNotifier = &scope.get<TesseratiNotifier>();
    return a;
}

DistintaContesto ImportaDistintaArgs::contesto() const
{
    // The members are filled by position, and the two athlete lists are of one kind: swapping them
    // would still compile, but the file would be compared with the wrong team.
    return { gara, isCasa, atletiSquadra, atletiAltraSquadra, disponibili };
}

// ---- import ----

QCoro::Task<void> mostraImportDistintaDialog(QWidget* context, ProviderScope& scope, ImportaDistintaArgs args)
{
    // The calling widget may be destroyed during the file choice or the reading. The guarded
    // pointer then turns null and is tested after the waits, before a window is opened on it.
    QPointer<QWidget> ctx(context);
    QPointer<ProgressoLettura> progresso;
    try {
        const QString titolo = QString::fromUtf8("Seleziona file ") + args.nomeDistinta;
        const QStringList estensioni = estensioniDistinta();
        const std::optional<FileScelto> file
            = co_await scope.get<DistintaFilePicker>().scegliFile(ctx, titolo, estensioni);
        // A cancelled choice, an empty file or a vanished caller ends the import here without a
        // notice, before the progress indicator exists.
        if (!file || file->contenuto.isEmpty() || !ctx)
            co_return;

        // Parented to the top-level window, so that the modality covers the whole window and not
        // just the calling widget. open returns at once, and the coroutine goes on to start the
        // reading.
        progresso = new ProgressoLettura(ctx->window());
        progresso->setAttribute(Qt::WA_DeleteOnClose);
        progresso->open();

        // Every kind of file is read off the UI thread: the window stays live meanwhile.
        const bool pdf = file->estensione.toLower() == QLatin1String("pdf");
        // Only the extension pdf, in either letter case, goes to the PDF reader: "PDF" is lowered
        // to "pdf" and matches. The other kinds, txt and csv, share the text reader.
        QFuture<DistintaEsito> lettura;
        if (pdf)
            lettura = DistintaParser::parsePdf(file->contenuto);
        else
            lettura = DistintaParser::parseTextAsync(file->contenuto);
        // Resumed through the event loop even when the reading is already over: the window has had
        // its turn (the progress shows) before the result is taken up, however fast the thread ran.
        QFutureWatcher<DistintaEsito> attesa;
        attesa.setFuture(lettura);
        co_await qCoro(&attesa, &QFutureWatcherBase::finished);
        const DistintaEsito esito = lettura.result();
        // A failed reading is turned into an exception so that it ends in the handler below, which
        // closes the indicator and shows the reason.
        if (!esito.ok())
            throw std::runtime_error(esito.errore.toStdString());
        DistintaDati dati = *esito.dati;
        // Closed before the check on the caller, so that the indicator does not stay behind when
        // the caller is gone, and before the comparison dialog opens on the same window.
        if (progresso)
            progresso->chiudi();
        if (!ctx)
            co_return;
        // args and dati are moved into the dialog and must not be read here any more. The
        // reading's result was taken as const, hence the separate dati that can be moved from.
        QPointer<ImportaDistintaDialog> dialog
            = new ImportaDistintaDialog(scope, std::move(args), file->nome, std::move(dati), ctx->window());
        dialog->open();
        // The task ends only when the dialog is finished, so a caller awaiting it can reload
        // afterwards. The dialog does not delete itself on close: it is released here, unless its
        // parent window has already taken it away.
        co_await AttesaSegnale<>(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();
    } catch (const std::exception& e) {
        // Null when the failure came before the indicator was made, or after it was closed and
        // deleted; both cases need no closing.
        if (progresso)
            progresso->chiudi();
        mostraAvviso(ctx, QString::fromUtf8("Errore nel parsing del file: ") + QString::fromStdString(e.what()), 4000);
    } catch (...) {
        if (progresso)
            progresso->chiudi();
        mostraAvviso(ctx, QString::fromUtf8("Errore nel parsing del file: errore sconosciuto"), 4000);
    }
}

// ---- missing-data prompt ----

DatiMancantiDialog::DatiMancantiDialog(const QString& nome, const QString& matricola, std::optional<qint64> numero,
                                       bool chiediNumero, bool chiediData, bool chiediSesso, QWidget* parent)
    : QDialog(parent)
    , m_numeroCorrente(numero)
    , m_chiediNumero(chiediNumero)
    , m_chiediData(chiediData)
    , m_chiediSesso(chiediSesso)
{
    // Only the inputs asked for are created; the pointers of the others stay null, and ok relies
    // on that. The number already known is kept aside so that the answer carries it even when it
    // is not asked.
    setObjectName(QStringLiteral("DatiMancantiDialog"));
    setWindowTitle(QStringLiteral("Dati mancanti per"));
    setAccessibleName(QStringLiteral("Dati mancanti per"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    col->addWidget(cella(QStringLiteral("Dati mancanti per"), this, QStringLiteral("font-size: 16px;")));
    col->addWidget(cella(nome, this, QStringLiteral("font-weight: bold;")));
    col->addWidget(cella(QStringLiteral("Matricola: ") + matricola, this, QStringLiteral("color: #757575; font-size: 11px;")));
    if (chiediNumero) {
        auto* l = new QLabel(QStringLiteral("Numero maglia"), this);
        m_numero = new QLineEdit(this);
        m_numero->setObjectName(QStringLiteral("numeroMaglia"));
        // This is only a hint to on-screen keyboards: a physical keyboard can still type letters,
        // so ok checks the number itself.
        m_numero->setInputMethodHints(Qt::ImhDigitsOnly);
        l->setBuddy(m_numero);
        col->addWidget(l);
        col->addWidget(m_numero);
    }
    if (chiediData) {
        auto* l = new QLabel(QStringLiteral("Data nascita"), this);
        m_data = new QLineEdit(this);
        m_data->setObjectName(QStringLiteral("dataNascita"));
        m_data->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
        l->setBuddy(m_data);
        col->addWidget(l);
        col->addWidget(m_data);
    }
    if (chiediSesso) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(new QLabel(QStringLiteral("Sesso: "), this));
        m_f = new QRadioButton(QStringLiteral("F"), this);
        m_m = new QRadioButton(QStringLiteral("M"), this);
        m_f->setAccessibleName(QStringLiteral("Sesso F"));
        m_m->setAccessibleName(QStringLiteral("Sesso M"));
        // The group makes the two choices exclude each other. Neither is selected at the start, so
        // that ok can tell "not answered" from a real choice.
        auto* gruppo = new QButtonGroup(this);
        gruppo->addButton(m_f);
        gruppo->addButton(m_m);
        riga->addWidget(m_f);
        riga->addWidget(m_m);
        riga->addStretch(1);
        col->addLayout(riga);
    }
    m_errori = new QLabel(this);
    m_errori->setObjectName(QStringLiteral("errori"));
    m_errori->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    m_errori->hide();
    col->addWidget(m_errori);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch(1);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    auto* okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setObjectName(QStringLiteral("ok"));
    okBtn->setDefault(true);
    bottoni->addWidget(annulla);
    bottoni->addWidget(okBtn);
    col->addLayout(bottoni);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(okBtn, &QPushButton::clicked, this, &DatiMancantiDialog::ok);
    if (m_numero)
        m_numero->setFocus();
}

QString DatiMancantiDialog::errori() const
{
    // isVisibleTo asks whether the label would show if the dialog were shown, so the answer is
    // right even before the dialog is on screen. While the label is hidden the result is empty.
    return m_errori->isVisibleTo(this) ? m_errori->text() : QString();
}

// Collects all the missing answers before stopping, so that they are shown together, one per line.
// With any of them missing the prompt stays open and no result is stored.
void DatiMancantiDialog::ok()
{
    QStringList errori;
    bool numeroOk = false;
    // Blanks around the number are dropped: " 7 " gives 7, while "7a" or an empty field leaves
    // numeroOk false and is reported as missing.
    const qint64 numero = m_numero ? m_numero->text().trimmed().toLongLong(&numeroOk) : 0;
    if (m_chiediNumero && !numeroOk)
        errori << QStringLiteral("Inserire numero maglia");
    if (m_chiediData && m_data->text().isEmpty())
        errori << QStringLiteral("Inserire data di nascita");
    if (m_chiediSesso && !m_f->isChecked() && !m_m->isChecked())
        errori << QStringLiteral("Specificare il sesso");
    if (!errori.isEmpty()) {
        m_errori->setText(errori.join(QLatin1Char('\n')));
        m_errori->show();
        return;
    }
    MissingInfoResult r;
    // A number that was not asked for is passed through unchanged. insGiocatore asks whenever it
    // has none, so on its path the fallback to 0 is not reached.
    r.numero = m_chiediNumero ? numero : m_numeroCorrente.value_or(0);
    // The date travels as typed; it is insGiocatore that hands it to nascitaToDb before the write.
    if (m_data && !m_data->text().isEmpty())
        r.dataNascita = m_data->text();
    if (m_f && m_f->isChecked())
        r.sesso = QStringLiteral("F");
    else if (m_m && m_m->isChecked())
        r.sesso = QStringLiteral("M");
    // Stored before accept, because accept emits finished and the waiting coroutine then reads the
    // result. A cancelled prompt leaves it unset, which the caller takes as "do nothing".
    m_risultato = r;
    accept();
}

// ---- comparison dialog ----

ImportaDistintaDialog::ImportaDistintaDialog(ProviderScope& scope, ImportaDistintaArgs args, QString nomeFile,
                                             DistintaDati distinta, QWidget* parent)
    : QDialog(parent)
    , m_scope(scope)
    , m_args(std::move(args))
    , m_nomeFile(std::move(nomeFile))
    , m_distinta(std::move(distinta))
{
    // The matches are computed before costruisci, which reads them. From then on the position of a
    // row in m_giocatori or m_tesserati is its identity: buttons, action cells and the keys "g3"
    // or "t3" all use that index.
    setObjectName(QStringLiteral("ImportaDistintaDialog"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    const DistintaContesto c = m_args.contesto();
    m_giocatori = DistintaMatching::matchGiocatori(c, m_distinta.giocatori);
    m_tesserati = DistintaMatching::matchTesserati(c, m_distinta.tesserati);
    // Keeps the text of the latest notice, so that it can be known after the message on screen has
    // gone.
    connect(this, &ImportaDistintaDialog::avviso, this, [this](const QString& t) { m_ultimoAvviso = t; });
    costruisci();
}

// The opening word decides how long the notice stays: "Errore: ..." lasts 4000 ms, while "Rossi
// inserito a referto" lasts 2000 ms. Failure texts passed here must therefore begin with "Errore".
void ImportaDistintaDialog::notifica(const QString& testo)
{
    const bool errore = testo.startsWith(QLatin1String("Errore"));
    mostraAvviso(parentWidget() ? parentWidget() : this, testo, errore ? 4000 : 2000);
    emit avviso(testo);
}

void ImportaDistintaDialog::costruisci()
{
    // The size follows the window beneath, with 1280 by 800 assumed when there is no parent. That
    // gives 1088 by 640; a window of 500 by 800 counts as narrow and gives 490 by 720. A width of
    // exactly 600 is still wide.
    const QWidget* finestra = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize area = finestra ? finestra->size() : QSize(1280, 800);
    const bool stretto = area.width() < 600;
    resize(int(area.width() * (stretto ? 0.98 : 0.85)), int(area.height() * (stretto ? 0.90 : 0.80)));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    DialogHeaderOptions opt;
    opt.title = QStringLiteral("Importazione ") + m_args.nomeDistinta + QStringLiteral(" per ") + m_args.nomeSquadra;
    opt.compact = stretto;
    // The header's close action, the Chiudi button and Escape all end in reject, so finished is
    // emitted and the waiting import task resumes.
    opt.onClose = [this] { reject(); };
    root->addWidget(draggableHeader(new DialogHeader(opt, this)));
    wrapDraggable(this);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(stretto ? 6 : 16, 8, stretto ? 6 : 16, 8);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // Builds a rounded label in the colour of its state, or grey when there is none. It is rich
    // text because of the icon, so the text is escaped first: a file named "a<b>.pdf" keeps its
    // brackets on screen.
    auto chip = [body](const QString& icona, const QString& testo, const std::optional<StatoCella>& stato) {
        const QColor c = stato ? DistintaMatching::colore(*stato) : QColor(0x75, 0x75, 0x75);
        QColor fondo = c;
        fondo.setAlpha(30);
        auto* l = cella(Icone::html(icona, c) + QStringLiteral(" ") + testo.toHtmlEscaped(), body,
                        QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,30); border: 1px solid %1; "
                                       "border-radius: 12px; padding: 4px 8px; }")
                            .arg(c.name())
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
        l->setTextFormat(Qt::RichText);
        l->setObjectName(QStringLiteral("chip"));
        // Named by its text: the icon's glyph would be spelled out as a code.
        l->setAccessibleName(testo);
        return l;
    };

    // 1. File.
    auto* rigaFile = new QHBoxLayout;
    rigaFile->addWidget(chip(QStringLiteral("insert_drive_file"), QStringLiteral("File: ") + m_nomeFile, std::nullopt));
    if (m_distinta.tipoFile)
        rigaFile->addWidget(chip(QStringLiteral("check_circle"), *m_distinta.tipoFile, StatoCella::accordo));
    rigaFile->addStretch(1);
    col->addLayout(rigaFile);
    // A damaged file read only in part: the scorer checks the list against the paper.
    if (!m_distinta.avviso.isEmpty()) {
        // Rich text again for the icon, hence the escaping; the accessible name takes the
        // unescaped warning, without the icon.
        auto* box = cella(Icone::html(QStringLiteral("warning"), QColor(0xE6, 0x51, 0x00)) + QStringLiteral(" ")
                              + m_distinta.avviso.toHtmlEscaped(),
                          body,
                          QStringLiteral("QLabel { color: #E65100; background: #FFF3E0; border: 1px solid #E65100; "
                                         "border-radius: 6px; padding: 8px; }"));
        box->setTextFormat(Qt::RichText);
        box->setObjectName(QStringLiteral("avvisoLettura"));
        box->setAccessibleName(m_distinta.avviso);
        box->setWordWrap(true);
        col->addWidget(box);
    }

    auto divisore = [body, col] {
        auto* f = new QFrame(body);
        f->setFrameShape(QFrame::HLine);
        f->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        col->addWidget(f);
    };
    auto titolo = [body, col](const QString& t) {
        auto* l = cella(t, body, QStringLiteral("font-weight: bold; font-size: 15px;"));
        l->setObjectName(QStringLiteral("titolo"));
        col->addWidget(l);
    };

    // 2. Data section.
    const bool haDati = m_distinta.numeroGara || m_distinta.nomeSocieta || m_distinta.codiceSocieta;
    // The flag is used again at the end: when the file gave a match number or a club, empty lists
    // alone do not bring up the "nothing recognised" text.
    if (haDati) {
        auto* riga = new QHBoxLayout;
        for (const DistintaChip& c : DistintaMatching::chipsMetadati(m_distinta, m_args.gara, m_args.isCasa))
            riga->addWidget(chip(c.icona, c.testo, c.stato));
        riga->addStretch(1);
        col->addLayout(riga);
        divisore();
    }

    // Titles and weights go in pairs by index, so pesi needs at least as many entries as testi.
    // The action column has no title and is passed as an empty string to keep its place.
    auto intestazione = [body](const QStringList& testi, const QList<int>& pesi) {
        auto* f = new QFrame(body);
        f->setStyleSheet(QStringLiteral("QFrame { background: #1565C0; } QLabel { color: white; font-weight: bold; }"));
        auto* l = new QHBoxLayout(f);
        for (int i = 0; i < testi.size(); ++i)
            l->addWidget(cella(testi[i], f), pesi[i]);
        return f;
    };
    // Stretch factors shared by the header and the rows, so that the columns line up. They add up
    // to 12 here, so the name column aims at 5/12 of the spare width. A new column needs an entry
    // here, in the header and in the row.
    const QList<int> pesiG = { 1, 5, 1, 2, 2, 1 };
    const QList<int> pesiT = { 3, 5, 2, 1 };

    // 3. Players.
    if (!m_giocatori.isEmpty()) {
        titolo(QStringLiteral("Giocatori trovati (") + QString::number(m_giocatori.size()) + QStringLiteral(")"));
        col->addWidget(intestazione({ QStringLiteral("N°"), QStringLiteral("Cognome e Nome"), QStringLiteral("Ind"),
                                      QStringLiteral("Nascita"), QStringLiteral("Matr."), QString() },
                                    pesiG));
        for (int i = 0; i < m_giocatori.size(); ++i) {
            const GiocatoreMatch& m = m_giocatori[i];
            auto* riga = new QFrame(body);
            riga->setObjectName(QStringLiteral("rigaGiocatore"));
            // Shades the rows with index 1, 3, 5 and so on. The selector names the row object, so
            // the background rule does not reach the labels inside.
            if (i % 2 == 1)
                riga->setStyleSheet(QStringLiteral("QFrame#rigaGiocatore { background: #F5F5F5; }"));
            auto* l = new QHBoxLayout(riga);
            const QString ind = m.giocatore.indicatore.value_or(QString());
            l->addWidget(cella(m.giocatore.numero.value_or(QString()), riga, testoColore(m.coloreNumero)), pesiG[0]);
            l->addWidget(cella(m.giocatore.nome, riga, testoColore(m.coloreNome)), pesiG[1]);
            l->addWidget(cella(ind, riga, testoColore(m.coloreIndicatore) + (ind.isEmpty() ? QString() : QStringLiteral("font-weight: bold;"))),
                         pesiG[2]);
            l->addWidget(cella(m.giocatore.dataNascita.value_or(QString()), riga, testoColore(m.coloreNascita)), pesiG[3]);
            l->addWidget(cella(m.giocatore.matricola.value_or(QString()), riga, testoColore(StatoCella::accordo)), pesiG[4]);
            // An empty holder whose content changes with the state of the row, so that the row
            // itself need not be rebuilt. It is appended once per player, which keeps
            // m_celleGiocatori in step with m_giocatori.
            auto* azione = new QWidget(riga);
            new QHBoxLayout(azione);
            azione->layout()->setContentsMargins(0, 0, 0, 0);
            l->addWidget(azione, pesiG[5]);
            m_celleGiocatori.append(azione);
            col->addWidget(riga);
        }
    } else {
        // A missing player list is stated openly, even when officials were found. The officials'
        // section, by contrast, is simply left out when empty.
        titolo(QStringLiteral("Giocatori"));
        auto* box = cella(Icone::html(QStringLiteral("info"), QColor(0xE6, 0x51, 0x00))
                              + QStringLiteral(" Nessun giocatore trovato nel file"),
                          body,
                          QStringLiteral("QLabel { color: #E65100; background: #FFF3E0; border: 1px solid #E65100; "
                                         "border-radius: 6px; padding: 8px; }"));
        box->setTextFormat(Qt::RichText);
        box->setObjectName(QStringLiteral("nessunGiocatore"));
        box->setAccessibleName(QStringLiteral("Nessun giocatore trovato nel file"));
        col->addWidget(box);
    }

    // 4. Officials.
    if (!m_tesserati.isEmpty()) {
        divisore();
        titolo(QStringLiteral("Tesserati trovati (") + QString::number(m_tesserati.size()) + QStringLiteral(")"));
        col->addWidget(intestazione({ QStringLiteral("Ruolo"), QStringLiteral("Cognome e Nome"), QStringLiteral("Matricola"),
                                      QString() },
                                    pesiT));
        for (int i = 0; i < m_tesserati.size(); ++i) {
            const TesseratoMatch& m = m_tesserati[i];
            auto* riga = new QFrame(body);
            riga->setObjectName(QStringLiteral("rigaTesserato"));
            if (i % 2 == 1)
                riga->setStyleSheet(QStringLiteral("QFrame#rigaTesserato { background: #F5F5F5; }"));
            auto* l = new QHBoxLayout(riga);
            // The label for the role read in the file is preferred; when there is none, the label
            // of the match role it was mapped to is shown.
            const QString ruolo = DistintaMatching::etichettaLista(m.tesserato.ruolo)
                                      .value_or(DistintaMatching::etichettaRuoloGara(m.ruoloGara));
            l->addWidget(cella(ruolo, riga, testoColore(m.coloreRuolo)), pesiT[0]);
            l->addWidget(cella(m.tesserato.nome, riga, testoColore(m.coloreNome)), pesiT[1]);
            l->addWidget(cella(m.tesserato.matricola, riga, testoColore(StatoCella::accordo)), pesiT[2]);
            auto* azione = new QWidget(riga);
            new QHBoxLayout(azione);
            azione->layout()->setContentsMargins(0, 0, 0, 0);
            l->addWidget(azione, pesiT[3]);
            // One holder per official in the same order as m_tesserati, as for the players:
            // aggiornaAzioni finds the cell by index.
            m_celleTesserati.append(azione);
            col->addWidget(riga);
        }
    }

    // 5. Nothing recognised.
    if (m_giocatori.isEmpty() && m_tesserati.isEmpty() && !haDati) {
        auto* icona = new QLabel(body);
        Icone::suEtichetta(icona, QStringLiteral("insert_drive_file"), 56, QColor(0x9E, 0x9E, 0x9E));
        auto* testo = cella(QStringLiteral("Nessun dato riconosciuto nel file.\nVerificare che il formato sia supportato."),
                            body, QStringLiteral("color: #757575;"));
        testo->setObjectName(QStringLiteral("nessunDato"));
        testo->setAlignment(Qt::AlignCenter);
        col->addWidget(icona);
        col->addWidget(testo);
    }
    col->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 12);
    footer->addStretch(1);
    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    // Closing undoes nothing: each insertion was passed to its notifier when its button was
    // pressed.
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(chiudi);
    root->addLayout(footer);

    // Comes last because it fills the holders collected in the two loops above.
    aggiornaAzioni();
}

// Rebuilds the action of every row, not just the one pressed, because a written registration
// number may occur in more than one row and all of them must then show the tick.
void ImportaDistintaDialog::aggiornaAzioni()
{
    // The old widgets are hidden at once but deleted later: one of them may be the very button
    // whose click is still being handled, and deleting it on the spot would destroy the sender
    // under its own signal.
    auto svuota = [](QWidget* w) {
        const auto figli = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* f : figli) {
            f->hide();
            f->deleteLater();
        }
    };
    for (int i = 0; i < m_celleGiocatori.size(); ++i) {
        if (QWidget* c = m_celleGiocatori[i]) {
            svuota(c);
            QWidget* a = azioneGiocatore(i, c);
            c->layout()->addWidget(a);
            // Shown explicitly, because a child created inside an already visible parent starts
            // hidden.
            a->show();
        }
    }
    for (int i = 0; i < m_celleTesserati.size(); ++i) {
        if (QWidget* c = m_celleTesserati[i]) {
            svuota(c);
            QWidget* a = azioneTesserato(i, c);
            c->layout()->addWidget(a);
            a->show();
        }
    }
}

// The order of the tests is the rule. A row with messages gets the information button even if it
// is selectable; then comes the tick for players already on the scoresheet or just inserted; then
// the insert button. A row that fits none gets an empty widget, so that the caller has something
// to place.
QWidget* ImportaDistintaDialog::azioneGiocatore(int i, QWidget* parent)
{
    const GiocatoreMatch& m = m_giocatori[i];
    const QString matricola = m.giocatore.matricola.value_or(QString());
    if (m.altraSquadra || !m.messaggi.isEmpty()) {
        // The colour is derived from the wording: one message containing "già" or "avversaria"
        // makes the button red, otherwise it is orange. Rewording those messages where they are
        // produced changes the colour here.
        bool rosso = false;
        for (const QString& msg : m.messaggi)
            rosso = rosso || msg.contains(QStringLiteral("già")) || msg.contains(QLatin1String("avversaria"));
        auto* b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("info_g_%1").arg(i));
        b->setIcon(Icone::icona(QStringLiteral("info"), rosso ? kRossoAvviso : QColor(0xE6, 0x51, 0x00)));
        b->setAccessibleName(QStringLiteral("Informazioni"));
        b->setToolTip(QStringLiteral("Informazioni"));
        b->setProperty("rosso", rosso);
        b->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(rosso ? kRossoAvviso.name() : QStringLiteral("#E65100")));
        // The handler takes its own copy of the messages, since the reference m ends with this
        // call while the button lives on.
        const QStringList messaggi = m.messaggi;
        connect(b, &QToolButton::clicked, this, [this, messaggi] { mostraInfo(messaggi); });
        return b;
    }
    if (m.level == MatchLevel::referto || m_inseriti.contains(matricola)) {
        auto* l = new QLabel(parent);
        Icone::suEtichetta(l, QStringLiteral("check_circle"), 20, QColor(0x2E, 0x7D, 0x32));
        l->setObjectName(QStringLiteral("ok_g_%1").arg(i));
        l->setAccessibleName(QStringLiteral("Inserito"));
        return l;
    }
    if (m.selezionabile) {
        auto* b = new QPushButton(QStringLiteral("ins"), parent);
        b->setObjectName(QStringLiteral("ins_g_%1").arg(i));
        b->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; }"));
        // A second press while the insertion runs must not insert twice.
        b->setEnabled(!m_inCorso.contains(QStringLiteral("g%1").arg(i)));
        // Dropping the task object does not stop the coroutine: it runs up to its first wait
        // inside the click and resumes later on its own. That is why insGiocatore guards its
        // dialog with a QPointer.
        connect(b, &QPushButton::clicked, this, [this, i] {
            QCoro::Task<void> t = insGiocatore(i);
            Q_UNUSED(t);
        });
        return b;
    }
    return new QWidget(parent);
}

// The same order of tests as for the players: messages, tick, insert button, empty widget. Here
// any message gives the red button, with no milder case.
QWidget* ImportaDistintaDialog::azioneTesserato(int i, QWidget* parent)
{
    const TesseratoMatch& m = m_tesserati[i];
    if (!m.messaggi.isEmpty()) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("info_t_%1").arg(i));
        b->setIcon(Icone::icona(QStringLiteral("info"), kRossoAvviso));
        b->setAccessibleName(QStringLiteral("Informazioni"));
        b->setToolTip(QStringLiteral("Informazioni"));
        b->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(kRossoAvviso.name()));
        const QStringList messaggi = m.messaggi;
        connect(b, &QToolButton::clicked, this, [this, messaggi] { mostraInfo(messaggi); });
        return b;
    }
    if (m.giaAssegnato || m_inseriti.contains(m.tesserato.matricola)) {
        auto* l = new QLabel(parent);
        Icone::suEtichetta(l, QStringLiteral("check_circle"), 20, QColor(0x2E, 0x7D, 0x32));
        l->setObjectName(QStringLiteral("ok_t_%1").arg(i));
        l->setAccessibleName(QStringLiteral("Inserito"));
        return l;
    }
    if (m.selezionabile) {
        auto* b = new QPushButton(QStringLiteral("ins"), parent);
        b->setObjectName(QStringLiteral("ins_t_%1").arg(i));
        b->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; }"));
        b->setEnabled(!m_inCorso.contains(QStringLiteral("t%1").arg(i)));
        // Unlike the player's insertion this one has no waits: it is finished when the click
        // handler returns.
        connect(b, &QPushButton::clicked, this, [this, i] { insTesserato(i); });
        return b;
    }
    return new QWidget(parent);
}

// Opened without blocking and deleted on close, so nothing has to be held or awaited. Plain text
// keeps any markup characters in the messages as they are.
void ImportaDistintaDialog::mostraInfo(const QStringList& messaggi)
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("informazioni"));
    box->setWindowTitle(QStringLiteral("Informazioni"));
    box->setAccessibleName(QStringLiteral("Informazioni"));
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(messaggi.join(QLatin1Char('\n')));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->open();
}

// Inserts one player in steps: mark the row as busy, ask for what the file lacks, write through
// the notifier, then free the row and report. The writes differ by match level, and a cancelled
// prompt writes nothing and gives no notice.
QCoro::Task<void> ImportaDistintaDialog::insGiocatore(int i)
{
    // Closing the import or its window can destroy the dialog during a wait. After the waits this
    // pointer is tested before any member is touched.
    QPointer<ImportaDistintaDialog> self(this);
    const QString chiave = QString::fromUtf8("g%1").arg(i);
    // The key check repeats what the disabled button already ensures, so the rule also holds for
    // calls that do not come from the button.
    if (i < 0 || i >= m_giocatori.size() || m_inCorso.contains(chiave))
        co_return;
    // A copy, because it is used after the waits, when a reference into the dialog's list could no
    // longer be relied on.
    const GiocatoreMatch m = m_giocatori[i];
    const QString matricola = m.giocatore.matricola.value_or(QString());
    if (m_inseriti.contains(matricola))
        co_return;
    // From the press to the end of the insertion (prompt included) the row's button is disabled,
    // so that a second press cannot insert the player twice.
    m_inCorso.insert(chiave);
    aggiornaAzioni();
    std::optional<QString> esito; // the notice, none when nothing happened
    try {
        std::optional<qint64> numero;
        // A number that does not parse counts as missing: "12" is taken as 12, while "12a" leaves
        // numero empty and the prompt asks for it.
        if (m.giocatore.numero) {
            bool ok = false;
            const qint64 n = m.giocatore.numero->toLongLong(&ok);
            if (ok)
                numero = n;
        }
        std::optional<QString> data = m.giocatore.dataNascita;
        const DistintaIndicatore ind = DistintaMatching::parseIndicatore(m.giocatore.indicatore);
        std::optional<QString> sesso;
        // Birth date and sex are asked only for players not yet known. An available player with
        // number 7 in the file raises no prompt; a new one with number and date in a mixed match
        // is asked only the sex.
        const bool nuovo = m.level == MatchLevel::nuovo;
        const bool chiediNumero = !numero;
        const bool chiediData = m_args.hasRegoleAtleti && (!data || data->isEmpty()) && nuovo;
        const bool chiediSesso = m_args.isMisto && nuovo;
        bool annullato = false;
        if (chiediNumero || chiediData || chiediSesso) {
            // Not deleted on close: its answer is read once the wait has resumed.
            QPointer<DatiMancantiDialog> prompt
                = new DatiMancantiDialog(m.giocatore.nome, matricola, numero, chiediNumero, chiediData, chiediSesso, this);
            prompt->open();
            co_await AttesaSegnale<>(prompt.data(), &QDialog::finished);
            if (!self)
                co_return;
            // deleteLater only queues the deletion, so the result can still be read in the lines
            // that follow, before control returns to the event loop.
            if (prompt)
                prompt->deleteLater();
            if (!prompt || !prompt->risultato()) {
                annullato = true;
            } else {
                const MissingInfoResult r = *prompt->risultato();
                // Safe to overwrite even when the number was not asked, since the prompt gives
                // back the one it received. The date, instead, is replaced only if one was typed,
                // so that the date in the file survives.
                numero = r.numero;
                if (r.dataNascita)
                    data = r.dataNascita;
                sesso = r.sesso;
            }
        }
        if (!annullato) {
            QPointer<GiocatoriNotifier> notifier = m_args.giocatoriNotifier;
            if (!notifier)
                throw std::runtime_error("gestione atleti non disponibile");
            // An available player is already registered and is added by registration number alone;
            // for the others the name, birth date and sex are passed too. numero is set on both
            // paths, from the file or from the prompt.
            if (m.level == MatchLevel::disponibile)
                co_await notifier->aggiungiAReferto(ind.capitano, m_args.isCasa, m_args.gara, ind.libero1, ind.libero2,
                                                    matricola, *numero);
            else
                co_await notifier->aggiungiPersonaSJ(ind.capitano, m_args.isCasa, DistintaMatching::nascitaToDb(data),
                                                     m_args.gara, ind.libero1, ind.libero2, matricola, m.giocatore.nome,
                                                     *numero, sesso);
            if (!self)
                co_return;
            // The holder keeps its own failures in its state: they are failures here too.
            if (notifier && notifier->state().errorMessage) {
                esito = QString::fromUtf8("Errore: ") + *notifier->state().errorMessage;
            } else {
                // Recorded only after a write without error. After a failure the row is not
                // marked, and its insert button comes back for another try.
                m_inseriti.insert(matricola);
                esito = m.giocatore.nome + QString::fromUtf8(" inserito a referto");
            }
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        esito = QString::fromUtf8("Errore: ") + QString::fromStdString(e.what());
    }
    // The key is removed before the refresh, otherwise the rebuilt button would stay disabled.
    // This point is reached also after a cancelled prompt or a caught failure.
    m_inCorso.remove(chiave);
    aggiornaAzioni();
    if (esito)
        notifica(*esito);
}

// Assigns one official to the role found by the matching. An official without a registration
// number is skipped, because that number is what identifies the person in the write and in
// m_inseriti.
void ImportaDistintaDialog::insTesserato(int i)
{
    if (i < 0 || i >= m_tesserati.size())
        return;
    const TesseratoMatch m = m_tesserati[i];
    const QString matricola = m.tesserato.matricola;
    const QString chiave = QStringLiteral("t%1").arg(i);
    if (matricola.isEmpty() || m_inCorso.contains(chiave) || m_inseriti.contains(matricola))
        return;
    TesseratiNotifier* notifier = m_args.tesseratiNotifier;
    if (!notifier) {
        notifica(QStringLiteral("Errore: gestione tesserati non disponibile"));
        return;
    }
    // The match of this moment, so that successive insertions build on each other's changes.
    const Gara gara = m_scope.get<CurrentGaraProvider>().state().value_or(m_args.gara);
    // Looks for the person among the team's available people and its athletes, as they were when
    // the dialog was opened. One found is assigned by registration number alone; otherwise the
    // person is added with the name and the reference read from the file.
    bool trovato = false;
    for (const Persona& p : m_args.disponibili)
        trovato = trovato || p.matricola == matricola;
    for (const AtletaConPersona& a : m_args.atletiSquadra)
        trovato = trovato || a.atleta.matricola == matricola;
    m_inCorso.insert(chiave);
    aggiornaAzioni();
    if (trovato)
        notifier->assegnaTesserato(gara, m_args.isCasa, matricola, m.ruoloGara);
    else
        notifier->aggiungiPersona(gara, m_args.isCasa, matricola, m.tesserato.nome, m.ruoloGara, m_distinta.riferimento);
    m_inCorso.remove(chiave);
    // The notifier reports failure through its state and not by an exception, so the state is read
    // straight after the call.
    if (notifier->state().errorMessage) {
        notifica(QStringLiteral("Errore: ") + *notifier->state().errorMessage);
    } else {
        m_inseriti.insert(matricola);
        notifica(m.tesserato.nome + QStringLiteral(" assegnato come ") + DistintaMatching::etichettaRuoloGara(m.ruoloGara));
    }
    // Refreshed after m_inseriti has been updated: on success the row turns to the tick, on
    // failure the insert button is enabled again.
    aggiornaAzioni();
}
