/*
 * Shared XML reading and writing for the parts of a search request, plus the concrete filters, the
 * decoding and the position list. Every value becomes one child element with text, written through
 * aggiungiTesto, and is read back as the text of the first child with that tag, so writers and
 * readers must agree on tag names. ComeXML builds a fresh document with the part as its root.
 * ScriviNodo nests a part under another element, which is how composite parts write their
 * children.
 */
#include "grid/KVTXMLComponent.h"

#include <QDomDocument>
#include <QDomElement>

namespace melvorn::grid {

namespace {

// An empty value still gives its element, with no child node, and reads back as empty text.
void aggiungiTesto(QDomElement &nodo, const QString &tag, const QString &valore)
{
    QDomDocument documento = nodo.ownerDocument();
    QDomElement figlio = documento.createElement(tag);
    // A reader drops text nodes of blanks only: such a value goes as CDATA,
    // which it keeps.
    if (!valore.isEmpty() && valore.trimmed().isEmpty())
        figlio.appendChild(documento.createCDATASection(valore));
    else if (!valore.isEmpty())
        figlio.appendChild(documento.createTextNode(valore));
    nodo.appendChild(figlio);
}

// Cuts to a length without splitting a character outside the basic plane:
// half a pair is no character and would not read back.
QString taglia(const QString &valore, int lunghezza)
{
    if (valore.size() <= lunghezza)
        return valore;
    // If the last unit kept is a high surrogate, its low half would be cut off, so one unit fewer
    // is kept. With a limit of 31 and a pair at positions 30 and 31, 30 units stay.
    if (lunghezza > 0 && valore.at(lunghezza - 1).isHighSurrogate())
        --lunghezza;
    return valore.left(lunghezza);
}

} // namespace

// ---------------------------------------------------------------- TKVTXMLComponent

TKVTXMLComponent::~TKVTXMLComponent() = default;

QString TKVTXMLComponent::ComeXML() const
{
    QDomDocument documento;
    QDomElement radice = documento.createElement(NomeTag());
    documento.appendChild(radice);
    SalvaXML(radice);
    // Indent -1 writes no newlines or indentation. The document holds only the root element, so no
    // declaration is written.
    return documento.toString(-1);
}

void TKVTXMLComponent::ScriviNodo(QDomElement &Nodo) const
{
    // The child is created from Nodo's own document so it can be appended to Nodo.
    QDomElement figlio = Nodo.ownerDocument().createElement(NomeTag());
    Nodo.appendChild(figlio);
    SalvaXML(figlio);
}

void TKVTXMLComponent::ScriviTesto(QDomElement &Nodo, const QString &Tag, const QString &Valore)
{
    aggiungiTesto(Nodo, Tag, Valore);
}

QString TKVTXMLComponent::LeggiTesto(const QDomElement &Nodo, const QString &Tag)
{
    return Nodo.firstChildElement(Tag).text();
}

int TKVTXMLComponent::LeggiIntero(const QDomElement &Nodo, const QString &Tag)
{
    bool ok = false;
    // Parsed as base 10, so "010" gives 10. Empty text, non-numeric text or a value outside int
    // range fails and gives 0.
    const int valore = LeggiTesto(Nodo, Tag).toInt(&ok, 10);
    return ok ? valore : 0;
}

// ---------------------------------------------------------------- filters

QString TKVTFiltro::NomeTag() const { return QStringLiteral("Filtro"); }

void TKVTFiltroIn::SalvaXML(QDomElement &Nodo) const
{
    ScriviTesto(Nodo, QStringLiteral("CampoFiltro"), CampoFiltro);
    ScriviTesto(Nodo, QStringLiteral("Query"), Query);
}

void TKVTFiltroIn::CaricaXML(const QDomElement &Nodo)
{
    CampoFiltro = LeggiTesto(Nodo, QStringLiteral("CampoFiltro"));
    Query = LeggiTesto(Nodo, QStringLiteral("Query"));
}

void TKVTFiltroRaw::SalvaXML(QDomElement &Nodo) const { ScriviTesto(Nodo, QStringLiteral("QueryRaw"), QueryRaw); }

void TKVTFiltroRaw::CaricaXML(const QDomElement &Nodo) { QueryRaw = LeggiTesto(Nodo, QStringLiteral("QueryRaw")); }

void TKVTFiltroContaining::SalvaXML(QDomElement &Nodo) const
{
    ScriviTesto(Nodo, QStringLiteral("CampoFiltro"), CampoFiltro);
    ScriviTesto(Nodo, QStringLiteral("ValoreContenuto"), ValoreContenuto);
}

void TKVTFiltroContaining::CaricaXML(const QDomElement &Nodo)
{
    CampoFiltro = LeggiTesto(Nodo, QStringLiteral("CampoFiltro"));
    ValoreContenuto = LeggiTesto(Nodo, QStringLiteral("ValoreContenuto"));
}

// ---------------------------------------------------------------- TKVTDecodifica

QString TKVTDecodifica::NomeTag() const { return QStringLiteral("Decodifica"); }

void TKVTDecodifica::SalvaXML(QDomElement &Nodo) const
{
    // The label is written only when set; the three column names are always written, even when
    // empty.
    if (!Etichetta.isEmpty())
        ScriviTesto(Nodo, QStringLiteral("Etichetta"), Etichetta);
    ScriviTesto(Nodo, QStringLiteral("TabellaCol"), TabellaCol);
    ScriviTesto(Nodo, QStringLiteral("CampoCol"), CampoCol);
    ScriviTesto(Nodo, QStringLiteral("CampoDec"), CampoDec);
}

void TKVTDecodifica::CaricaXML(const QDomElement &Nodo)
{
    Etichetta = LeggiTesto(Nodo, QStringLiteral("Etichetta"));
    TabellaCol = LeggiTesto(Nodo, QStringLiteral("TabellaCol"));
    CampoCol = LeggiTesto(Nodo, QStringLiteral("CampoCol"));
    CampoDec = LeggiTesto(Nodo, QStringLiteral("CampoDec"));
}

// ---------------------------------------------------------------- TKVTCampoPosList

QString TKVTCampoPosList::NomeTag() { return QStringLiteral("PosizionaCampo"); }

void TKVTCampoPosList::Aggiungi(const QString &NomeCampo, const QString &ValoreCampo)
{
    // Both texts are cut to the record lengths; a 40-unit field name keeps its first 31.
    m_campi.push_back({taglia(NomeCampo, LunghezzaNomeCampo), taglia(ValoreCampo, LunghezzaValoreCampo)});
}

void TKVTCampoPosList::SalvaXML(QDomElement &Nodo) const
{
    for (const Campo &campo : m_campi) {
        QDomElement elemento = Nodo.ownerDocument().createElement(QStringLiteral("Campo"));
        Nodo.appendChild(elemento);
        aggiungiTesto(elemento, QStringLiteral("NomeCampo"), campo.NomeCampo);
        aggiungiTesto(elemento, QStringLiteral("ValoreCampo"), campo.ValoreCampo);
    }
}

void TKVTCampoPosList::CaricaXML(const QDomElement &Nodo)
{
    m_campi.clear();
    // Each Campo goes through Aggiungi, so loaded values are cut like added ones. A missing
    // NomeCampo or ValoreCampo reads as empty.
    for (QDomElement campo = Nodo.firstChildElement(QStringLiteral("Campo")); !campo.isNull();
         campo = campo.nextSiblingElement(QStringLiteral("Campo")))
        Aggiungi(campo.firstChildElement(QStringLiteral("NomeCampo")).text(),
                 campo.firstChildElement(QStringLiteral("ValoreCampo")).text());
}

} // namespace melvorn::grid
