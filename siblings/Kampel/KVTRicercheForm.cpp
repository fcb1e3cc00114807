#include "KVTRicercheForm.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTRicerca.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using melvorn::grid::TKVTFiltroContaining;

namespace kampel {

namespace {

// The search follows the typing after this pause.
constexpr int kPausaDigitazioneMs = 300;

QPushButton *pulsante(const QString &testo, const QString &nome, QWidget *parent)
{
    auto *p = new QPushButton(testo, parent);
    p->setObjectName(nome);
    p->setAutoDefault(false); // Enter in a filter searches, it does not choose
    return p;
}

} // namespace

TKVTRicercheForm::TKVTRicercheForm(const melvorn::grid::TKVTRicerca &Ricerca, melvorn::db::Transaction &Transazione,
                                   QWidget *parent)
    : QDialog(parent), m_ricerca(Ricerca), m_transazione(Transazione)
{
    setObjectName(QStringLiteral("KVTRicercheForm"));
    setWindowTitle(QStringLiteral("Ricerca - ") + Ricerca.NomeTabella);
    setModal(true);

    QStringList titoli;
    for (int i = 0; i < Ricerca.CampiRic.Count(); ++i) {
        m_colonne << Ricerca.CampiRic[i].Nome.toUpper();
        titoli << (Ricerca.CampiRic[i].Etichetta.isEmpty() ? Ricerca.CampiRic[i].Nome : Ricerca.CampiRic[i].Etichetta);
    }
    if (!Ricerca.CampiRitorno.isEmpty()) {
        const QString ritorno = Ricerca.CampiRitorno.first().toUpper();
        m_colonnaRitorno = int(m_colonne.indexOf(ritorno));
        if (m_colonnaRitorno < 0) {
            m_colonnaRitorno = int(m_colonne.size());
            m_colonne << ritorno;
            titoli << ritorno;
        }
    }

    m_attesa = new QTimer(this);
    m_attesa->setSingleShot(true);
    m_attesa->setInterval(kPausaDigitazioneMs);
    connect(m_attesa, &QTimer::timeout, this, &TKVTRicercheForm::CercaMostrandoErrori);

    auto *filtri = new QFormLayout;
    for (int i = 0; i < Ricerca.CampiRic.Count(); ++i) {
        auto *filtro = new QLineEdit(this);
        filtro->setObjectName(QStringLiteral("Filtro") + m_colonne[i]);
        filtri->addRow(titoli[i] + QLatin1Char(':'), filtro);
        connect(filtro, &QLineEdit::textEdited, m_attesa, qOverload<>(&QTimer::start));
        connect(filtro, &QLineEdit::returnPressed, this, &TKVTRicercheForm::CercaMostrandoErrori);
        m_filtri.push_back(filtro);
    }
    auto *cerca = pulsante(QStringLiteral("Cerca"), QStringLiteral("Cerca"), this);
    connect(cerca, &QPushButton::clicked, this, &TKVTRicercheForm::CercaMostrandoErrori);

    m_griglia = new QTableWidget(0, int(m_colonne.size()), this);
    m_griglia->setObjectName(QStringLiteral("Griglia"));
    m_griglia->setHorizontalHeaderLabels(titoli);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->verticalHeader()->hide();
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    connect(m_griglia, &QTableWidget::cellDoubleClicked, this, &TKVTRicercheForm::Scegli);

    auto *ok = pulsante(QStringLiteral("Ok"), QStringLiteral("Ok"), this);
    auto *annulla = pulsante(QStringLiteral("Annulla"), QStringLiteral("Annulla"), this);
    connect(ok, &QPushButton::clicked, this, &TKVTRicercheForm::Scegli);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);

    auto *riga = new QHBoxLayout;
    riga->addLayout(filtri, 1);
    riga->addWidget(cerca, 0, Qt::AlignBottom);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(riga);
    layout->addWidget(m_griglia, 1);
    layout->addLayout(pulsanti);
    resize(640, 480);

    const int focus = int(m_colonne.indexOf(Ricerca.FocusIniziale.toUpper()));
    if (focus >= 0 && focus < int(m_filtri.size()))
        m_filtri[size_t(focus)]->setFocus();
    else if (!m_filtri.empty())
        m_filtri.front()->setFocus();
}

void TKVTRicercheForm::Cerca()
{
    m_attesa->stop();
    QStringList condizioni;
    for (size_t i = 0; i < m_filtri.size(); ++i)
        if (!m_filtri[i]->text().isEmpty())
            condizioni << QStringLiteral("%1 CONTAINING :F%2").arg(m_colonne[int(i)]).arg(i);
    const auto *contenuto = dynamic_cast<const TKVTFiltroContaining *>(m_ricerca.Filtro.get());
    if (contenuto)
        condizioni << contenuto->CampoFiltro.toUpper() + QStringLiteral(" CONTAINING :FILTRO");

    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_colonne.join(QLatin1Char(',')), m_ricerca.NomeTabella.toUpper());
    if (!condizioni.isEmpty())
        sql += QStringLiteral(" WHERE ") + condizioni.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_colonne.first();

    m_transazione.ensureStarted();
    melvorn::db::Statement st(m_transazione, sql);
    for (size_t i = 0; i < m_filtri.size(); ++i)
        if (!m_filtri[i]->text().isEmpty())
            st.param(QStringLiteral("F%1").arg(i)) = m_filtri[i]->text();
    if (contenuto)
        st.param(QStringLiteral("FILTRO")) = contenuto->ValoreContenuto;
    st.execute();

    m_griglia->setRowCount(0);
    while (st.fetch()) {
        const int riga = m_griglia->rowCount();
        m_griglia->insertRow(riga);
        for (int c = 0; c < int(m_colonne.size()); ++c) {
            auto *cella = new QTableWidgetItem(st.field(c).displayText());
            if (c == m_colonnaRitorno)
                cella->setData(Qt::UserRole, st.field(c).asString());
            m_griglia->setItem(riga, c, cella);
        }
    }
    if (m_griglia->rowCount() > 0)
        m_griglia->setCurrentCell(0, 0);
}

void TKVTRicercheForm::CercaMostrandoErrori()
{
    try {
        Cerca();
    } catch (const melvorn::db::DbError &e) {
        m_griglia->setRowCount(0);
        melvorn::messages::error(QStringLiteral("Ricerca non riuscita:\r\n") + e.message(), {}, this);
    }
}

void TKVTRicercheForm::Scegli()
{
    const int riga = m_griglia->currentRow();
    if (riga < 0)
        return;
    if (m_colonnaRitorno >= 0)
        m_risultato = m_griglia->item(riga, m_colonnaRitorno)->data(Qt::UserRole).toString();
    accept();
}

} // namespace kampel
