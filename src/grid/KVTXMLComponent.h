#pragma once

#include <QString>

#include <vector>

class QDomElement;

namespace melvorn::grid {

// Base of the parts of a search request sent to the company-registry
// library: each part writes its data as the children of an XML element
// named after it (NomeTag) and reads them back from one.
class TKVTXMLComponent
{
public:
    virtual ~TKVTXMLComponent();
    TKVTXMLComponent(const TKVTXMLComponent &) = delete;
    TKVTXMLComponent &operator=(const TKVTXMLComponent &) = delete;

    virtual QString NomeTag() const = 0;
    virtual void SalvaXML(QDomElement &Nodo) const = 0;
    virtual void CaricaXML(const QDomElement &Nodo) = 0;

    // The request text: the element NomeTag filled by SalvaXML, on one line,
    // without an XML declaration.
    QString ComeXML() const;
    // Appends a child element NomeTag to Nodo and fills it with SalvaXML.
    void ScriviNodo(QDomElement &Nodo) const;

protected:
    TKVTXMLComponent() = default;

    // A child element Tag of Nodo holding Valore.
    static void ScriviTesto(QDomElement &Nodo, const QString &Tag, const QString &Valore);
    // The text of Nodo's first child element Tag; empty when there is none.
    static QString LeggiTesto(const QDomElement &Nodo, const QString &Tag);
    // The same read as a decimal number; 0 when it is not one.
    static int LeggiIntero(const QDomElement &Nodo, const QString &Tag);
};

// Base of the filters of a search; each filter is written as "Filtro".
class TKVTFiltro : public TKVTXMLComponent
{
public:
    QString NomeTag() const final;
};

// Keeps the rows whose CampoFiltro is among the answers of Query.
class TKVTFiltroIn final : public TKVTFiltro
{
public:
    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString CampoFiltro;
    QString Query;
};

// A condition written as SQL text.
class TKVTFiltroRaw final : public TKVTFiltro
{
public:
    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString QueryRaw;
};

// Keeps the rows whose CampoFiltro contains ValoreContenuto.
class TKVTFiltroContaining final : public TKVTFiltro
{
public:
    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString CampoFiltro;
    QString ValoreContenuto;
};

// How a search field's code is decoded: the column CampoDec of TabellaCol
// found by CampoCol.
class TKVTDecodifica final : public TKVTXMLComponent
{
public:
    QString NomeTag() const override;
    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString Etichetta;
    QString TabellaCol;
    QString CampoCol;
    QString CampoDec;
};

// Field values the search window starts positioned on, element
// "PosizionaCampo" with one "Campo" per record.
class TKVTCampoPosList final
{
public:
    struct Campo
    {
        QString NomeCampo;
        QString ValoreCampo;
    };
    // What a record holds; longer texts are cut.
    static constexpr int LunghezzaNomeCampo = 31;
    static constexpr int LunghezzaValoreCampo = 255;

    static QString NomeTag();
    void Aggiungi(const QString &NomeCampo, const QString &ValoreCampo);
    void Clear() { m_campi.clear(); }
    int Count() const { return int(m_campi.size()); }
    // Record by index; throws std::out_of_range past the end.
    const Campo &operator[](int Indice) const { return m_campi.at(size_t(Indice)); }

    void SalvaXML(QDomElement &Nodo) const;
    void CaricaXML(const QDomElement &Nodo);

private:
    std::vector<Campo> m_campi;
};

} // namespace melvorn::grid
