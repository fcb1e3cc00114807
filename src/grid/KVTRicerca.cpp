/*
 * Writes and reads the XML of a search request for the company-registry library. TKVTFinestra
 * writes the database location, the table, the layout numbers and an optional PosizionaCampo
 * block. TKVTRicerca calls the base first, then adds the initial focus, the search fields, one
 * filter and the return fields. A field may own a decoding and a second-level search, which is a
 * full TKVTRicerca, so searches can nest through their fields. Each CaricaXML resets what it owns
 * before reading, so loading into a used object keeps no old children.
 */
#include "grid/KVTRicerca.h"

#include <QDomDocument>
#include <QDomElement>

namespace melvorn::grid {

namespace {

// Element names of the request. SalvaXML and CaricaXML use the same names, so a written request
// reads back.
const QString kParametroArchivio = QStringLiteral("ParametroArchivio");
const QString kPercorsoArchivio = QStringLiteral("PercorsoArchivio");
const QString kNomeTabella = QStringLiteral("NomeTabella");
const QString kCodiceProgetto = QStringLiteral("CodiceProgetto");
const QString kSituazioneKVTGrid = QStringLiteral("SituazioneKVTGrid");
const QString kCodiceProgettoForm = QStringLiteral("CodiceProgettoForm");
const QString kSituazioneForm = QStringLiteral("SituazioneForm");
const QString kCampoFile = QStringLiteral("CampoFile");
const QString kCampoFoto = QStringLiteral("CampoFoto");
const QString kFocusIniziale = QStringLiteral("FocusIniziale");
const QString kCampiRitorno = QStringLiteral("CampiRitorno");
const QString kCampoRitorno = QStringLiteral("CampoRitorno");
const QString kNome = QStringLiteral("Nome");
const QString kEtichetta = QStringLiteral("Etichetta");

// Creates the child from the node's own document, so it belongs to that tree, and returns it to be
// filled.
QDomElement nuovoFiglio(QDomElement &nodo, const QString &tag)
{
    QDomElement figlio = nodo.ownerDocument().createElement(tag);
    nodo.appendChild(figlio);
    return figlio;
}

// The filter class named by the children of a "Filtro" element; nullptr
// when they name none.
std::unique_ptr<TKVTFiltro> filtroPer(const QDomElement &filtro)
{
    // True when the "Filtro" element has a child element with that tag.
    auto ha = [&](const char *tag) { return !filtro.firstChildElement(QString::fromLatin1(tag)).isNull(); };
    std::unique_ptr<TKVTFiltro> risultato;
    // The order of the checks decides the filter. A QueryRaw child makes a raw filter whatever
    // else is present. CampoFiltro with ValoreContenuto gives TKVTFiltroContaining. CampoFiltro
    // alone gives nullptr.
    if (ha("QueryRaw"))
        risultato = std::make_unique<TKVTFiltroRaw>();
    else if (ha("CampoFiltro") && ha("Query"))
        risultato = std::make_unique<TKVTFiltroIn>();
    else if (ha("CampoFiltro") && ha("ValoreContenuto"))
        risultato = std::make_unique<TKVTFiltroContaining>();
    // The new filter reads its own fields from the same element.
    if (risultato)
        risultato->CaricaXML(filtro);
    return risultato;
}

} // namespace

// ---------------------------------------------------------------- TKVTFinestra

TKVTFinestra::TKVTFinestra() = default;

TKVTFinestra::~TKVTFinestra() = default;

QString TKVTFinestra::NomeTag() const { return QStringLiteral("KVTForm"); }

void TKVTFinestra::SalvaXML(QDomElement &Nodo) const
{
    // Only one location is written. A parameter wins over a path, and when both are empty neither
    // is written, which CaricaXML reads back as the parameter "Archivio".
    if (!ParametroArchivio.isEmpty())
        ScriviTesto(Nodo, kParametroArchivio, ParametroArchivio);
    else if (!PercorsoArchivio.isEmpty())
        ScriviTesto(Nodo, kPercorsoArchivio, PercorsoArchivio);
    ScriviTesto(Nodo, kNomeTabella, NomeTabella);
    // Numbers are written in decimal; LeggiIntero reads a missing or non-numeric value back as 0.
    ScriviTesto(Nodo, kCodiceProgetto, QString::number(CodiceProgetto));
    ScriviTesto(Nodo, kSituazioneKVTGrid, QString::number(SituazioneKVTGrid));
    ScriviTesto(Nodo, kCodiceProgettoForm, QString::number(CodiceProgettoForm));
    ScriviTesto(Nodo, kSituazioneForm, QString::number(SituazioneForm));
    if (!CampoFile.isEmpty())
        ScriviTesto(Nodo, kCampoFile, CampoFile);
    if (!CampoFoto.isEmpty())
        ScriviTesto(Nodo, kCampoFoto, CampoFoto);
    // The positions are written as a child element only when set.
    if (PosizionaCampo) {
        QDomElement posizioni = nuovoFiglio(Nodo, TKVTCampoPosList::NomeTag());
        PosizionaCampo->SalvaXML(posizioni);
    }
}

void TKVTFinestra::CaricaXML(const QDomElement &Nodo)
{
    // An IBDatabase element holding "2" selects the parameter "Directory listino" and ignores any
    // parameter or path that is also present.
    if (LeggiTesto(Nodo, QStringLiteral("IBDatabase")) == QLatin1String("2")) {
        ParametroArchivio = QStringLiteral("Directory listino");
        PercorsoArchivio.clear();
    } else {
        ParametroArchivio = LeggiTesto(Nodo, kParametroArchivio);
        PercorsoArchivio = LeggiTesto(Nodo, kPercorsoArchivio);
        if (ParametroArchivio.isEmpty() && PercorsoArchivio.isEmpty())
            ParametroArchivio = QStringLiteral("Archivio");
    }
    NomeTabella = LeggiTesto(Nodo, kNomeTabella);
    CodiceProgetto = LeggiIntero(Nodo, kCodiceProgetto);
    SituazioneKVTGrid = LeggiIntero(Nodo, kSituazioneKVTGrid);
    CodiceProgettoForm = LeggiIntero(Nodo, kCodiceProgettoForm);
    SituazioneForm = LeggiIntero(Nodo, kSituazioneForm);
    CampoFile = LeggiTesto(Nodo, kCampoFile);
    CampoFoto = LeggiTesto(Nodo, kCampoFoto);
    // Reset first, so a request without the element leaves no positions from an earlier load.
    const QDomElement posizioni = Nodo.firstChildElement(TKVTCampoPosList::NomeTag());
    PosizionaCampo.reset();
    if (!posizioni.isNull()) {
        PosizionaCampo = std::make_unique<TKVTCampoPosList>();
        PosizionaCampo->CaricaXML(posizioni);
    }
}

// ---------------------------------------------------------------- fields

TKVTCampo::TKVTCampo() = default;

TKVTCampo::~TKVTCampo() = default;

void TKVTCampo::SalvaXML(QDomElement &Nodo) const
{
    ScriviTesto(Nodo, kNome, Nome);
    // The label is optional in the output, and a missing one reads back as empty.
    if (!Etichetta.isEmpty())
        ScriviTesto(Nodo, kEtichetta, Etichetta);
    // Nested parts are written through ScriviNodo under their own tags. These are the tags
    // CaricaXML looks up on the way back.
    if (Decodifica)
        Decodifica->ScriviNodo(Nodo);
    if (RicercaSecLiv)
        RicercaSecLiv->ScriviNodo(Nodo);
}

void TKVTCampo::CaricaXML(const QDomElement &Nodo)
{
    Nome = LeggiTesto(Nodo, kNome);
    Etichetta = LeggiTesto(Nodo, kEtichetta);
    Decodifica.reset();
    RicercaSecLiv.reset();
    const QDomElement decodifica = Nodo.firstChildElement(QStringLiteral("Decodifica"));
    if (!decodifica.isNull()) {
        Decodifica = std::make_unique<TKVTDecodifica>();
        Decodifica->CaricaXML(decodifica);
    }
    // The second-level search is created first so it can name its own tag. It is kept only when
    // that element exists and is freed otherwise. It reads through the full TKVTRicerca loader, so
    // its fields may nest further searches.
    auto secondoLivello = std::make_unique<TKVTRicercaSecLiv>();
    const QDomElement ricerca = Nodo.firstChildElement(secondoLivello->NomeTag());
    if (!ricerca.isNull()) {
        secondoLivello->CaricaXML(ricerca);
        RicercaSecLiv = std::move(secondoLivello);
    }
}

QString TKVTCampoRic::NomeTag() const { return QStringLiteral("CampoRic"); }

TKVTCampiList::~TKVTCampiList() = default;

QString TKVTCampiRic::NomeTag() const { return QStringLiteral("CampiRic"); }

void TKVTCampiRic::CaricaXML(const QDomElement &Nodo)
{
    // Only direct children named CampoRic are read, in document order. A null element, when there
    // is no CampiRic, leaves the list empty.
    Clear();
    for (QDomElement campo = Nodo.firstChildElement(QStringLiteral("CampoRic")); !campo.isNull();
         campo = campo.nextSiblingElement(QStringLiteral("CampoRic"))) {
        auto nuovo = std::make_unique<TKVTCampoRic>();
        nuovo->CaricaXML(campo);
        m_campi.push_back(std::move(nuovo));
    }
}

TKVTCampoRic &TKVTCampiRic::AggiungiCampo(const QString &Nome, const QString &Etichetta)
{
    auto campo = std::make_unique<TKVTCampoRic>();
    campo->Nome = Nome;
    // AggiungiCampo("CODICE", "") gives the label "CODICE".
    campo->Etichetta = Etichetta.isEmpty() ? Nome : Etichetta;
    m_campi.push_back(std::move(campo));
    // The cast holds because both AggiungiCampo and CaricaXML push only TKVTCampoRic objects into
    // m_campi.
    return static_cast<TKVTCampoRic &>(*m_campi.back());
}

TKVTCampoRic &TKVTCampiRic::operator[](int Indice) const
{
    // at() throws past the end. A negative index turns into a huge size_t, so it throws too.
    return static_cast<TKVTCampoRic &>(*m_campi.at(size_t(Indice)));
}

// ---------------------------------------------------------------- searches

TKVTRicerca::TKVTRicerca() = default;

TKVTRicerca::~TKVTRicerca() = default;

void TKVTRicerca::SalvaXML(QDomElement &Nodo) const
{
    // The window's fields come first in the element, then those of the search.
    TKVTFinestra::SalvaXML(Nodo);
    if (!FocusIniziale.isEmpty())
        ScriviTesto(Nodo, kFocusIniziale, FocusIniziale);
    // No CampiRic element is written when there are no search fields; each field becomes its own
    // CampoRic child.
    if (CampiRic.Count() > 0) {
        QDomElement campi = nuovoFiglio(Nodo, CampiRic.NomeTag());
        for (int i = 0; i < CampiRic.Count(); ++i)
            CampiRic[i].ScriviNodo(campi);
    }
    // Filtro is declared on TKVTFinestra but only a search writes it.
    if (Filtro)
        Filtro->ScriviNodo(Nodo);
    // One CampoRitorno per name, in list order, inside CampiRitorno. Nothing is written when the
    // list is empty.
    if (!CampiRitorno.isEmpty()) {
        QDomElement ritorno = nuovoFiglio(Nodo, kCampiRitorno);
        for (const QString &campo : CampiRitorno)
            ScriviTesto(ritorno, kCampoRitorno, campo);
    }
}

void TKVTRicerca::CaricaXML(const QDomElement &Nodo)
{
    TKVTFinestra::CaricaXML(Nodo);
    FocusIniziale = LeggiTesto(Nodo, kFocusIniziale);
    // A missing CampiRic gives a null element, which reads as no fields.
    CampiRic.CaricaXML(Nodo.firstChildElement(CampiRic.NomeTag()));
    // Replaces any earlier filter. A "Filtro" naming no known kind, or no "Filtro" at all, leaves
    // it null.
    Filtro = filtroPer(Nodo.firstChildElement(QStringLiteral("Filtro")));
    CampiRitorno.clear();
    const QDomElement ritorno = Nodo.firstChildElement(kCampiRitorno);
    // A missing CampiRitorno gives a null element, so the loop reads nothing.
    for (QDomElement campo = ritorno.firstChildElement(kCampoRitorno); !campo.isNull();
         campo = campo.nextSiblingElement(kCampoRitorno))
        CampiRitorno << campo.text();
}

QString TKVTRicercaSecLiv::NomeTag() const { return QStringLiteral("RicercaSecLiv"); }

} // namespace melvorn::grid
