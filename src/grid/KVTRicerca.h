#pragma once

#include "grid/KVTXMLComponent.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace melvorn::grid {

class TKVTRicercaSecLiv;

// A window of the company-registry library on one table (element "KVTForm"):
// where the database is (a company parameter, else a path), the table, and
// the grid and window numbers under which the library keeps their layouts.
class TKVTFinestra : public TKVTXMLComponent
{
public:
    TKVTFinestra();
    ~TKVTFinestra() override;

    QString NomeTag() const override;
    void SalvaXML(QDomElement &Nodo) const override;
    // A request naming neither a parameter nor a path takes the parameter "Archivio".
    void CaricaXML(const QDomElement &Nodo) override;

    std::unique_ptr<TKVTFiltro> Filtro; // written only by a search
    QString ParametroArchivio;
    QString PercorsoArchivio;
    QString NomeTabella;
    int CodiceProgetto = 0;
    int SituazioneKVTGrid = 0;
    int CodiceProgettoForm = 0;
    int SituazioneForm = 0;
    QString CampoFile;
    QString CampoFoto;
    std::unique_ptr<TKVTCampoPosList> PosizionaCampo;
};

// A field of a search: its column, its label, and optionally how it is
// decoded and a second-level search attached to it.
class TKVTCampo : public TKVTXMLComponent
{
public:
    TKVTCampo();
    ~TKVTCampo() override;

    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString Nome;
    QString Etichetta;
    std::unique_ptr<TKVTDecodifica> Decodifica;
    std::unique_ptr<TKVTRicercaSecLiv> RicercaSecLiv;
};

class TKVTCampoRic final : public TKVTCampo
{
public:
    QString NomeTag() const override;
};

// An owning list of fields, read back from its element.
class TKVTCampiList
{
public:
    virtual ~TKVTCampiList();
    virtual QString NomeTag() const = 0;
    virtual void CaricaXML(const QDomElement &Nodo) = 0;

    int Count() const { return int(m_campi.size()); }
    void Clear() { m_campi.clear(); }

protected:
    std::vector<std::unique_ptr<TKVTCampo>> m_campi;
};

// The search fields of a search, element "CampiRic".
class TKVTCampiRic final : public TKVTCampiList
{
public:
    QString NomeTag() const override;
    void CaricaXML(const QDomElement &Nodo) override;

    // Appends a field; an empty Etichetta is Nome again.
    TKVTCampoRic &AggiungiCampo(const QString &Nome, const QString &Etichetta);
    // Field by index; throws std::out_of_range past the end.
    TKVTCampoRic &operator[](int Indice) const;
};

// A search on a table: the fields the user searches by and the fields whose
// values the chosen record returns (the first of them is the result).
class TKVTRicerca : public TKVTFinestra
{
public:
    TKVTRicerca();
    ~TKVTRicerca() override;

    void SalvaXML(QDomElement &Nodo) const override;
    void CaricaXML(const QDomElement &Nodo) override;

    QString FocusIniziale;
    TKVTCampiRic CampiRic;
    QStringList CampiRitorno;
};

// A search attached to a search field, element "RicercaSecLiv".
class TKVTRicercaSecLiv final : public TKVTRicerca
{
public:
    QString NomeTag() const override;
};

} // namespace melvorn::grid
