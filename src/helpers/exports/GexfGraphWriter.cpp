// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GexfGraphWriter.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <algorithm>

#include "exports/GraphXmlText.h"
#include "exports/GraphListing.h"

namespace {

// GEXF 1.2draft: the version every current reader opens (1.3 is refused by older ones).
const QString kNamespace = QStringLiteral("http://www.gexf.net/1.2draft");
// Colour and size are written as elements in this namespace, with the prefix "viz".
const QString kViz = QStringLiteral("http://www.gexf.net/1.2draft/viz");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Ids of the two edge attributes. Node attributes take numeric ids "0", "1", …, so these text ids
// cannot clash with them.
const QString kFiltersId = QStringLiteral("filters");
const QString kKindId = QStringLiteral("kind");

// Declares one attribute as an empty element with id, title and type.
void writeAttribute(QXmlStreamWriter &xml, const QString &id, const QString &title, const QString &type)
{
    xml.writeEmptyElement(QStringLiteral("attribute"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("title"), title);
    xml.writeAttribute(QStringLiteral("type"), type);
}

// False when the nodes could not be listed for the attributes' types.
bool writeAttributeDeclarations(QXmlStreamWriter &xml, const GraphListing &graph)
{
    bool listed = true;
    // attributeTypes reads the nodes to find each attribute's type. When that reading fails,
    // nothing is declared and write() returns false.
    const std::vector<GraphXmlText::Type> types = GraphXmlText::attributeTypes(graph, &listed);
    if (!listed)
        return false;
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("node"));
    const QStringList names = graph.attributeNames();
    // Node attribute i gets the id "i", which writeNode's attvalue "for" refers to. The types are
    // indexed in the same order as the names.
    for (int i = 0; i < names.size(); ++i)
        writeAttribute(xml, QString::number(i), GraphXmlText::safe(names.at(i).toStdString()),
                       GraphXmlText::typeName(types[size_t(i)]));
    xml.writeEndElement();
    // Every edge carries kind and filters as strings; their ids are also their titles.
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("edge"));
    writeAttribute(xml, kKindId, kKindId, QStringLiteral("string"));
    writeAttribute(xml, kFiltersId, kFiltersId, QStringLiteral("string"));
    xml.writeEndElement();
    return true;
}

void writeNode(QXmlStreamWriter &xml, const GraphListing::Node &node)
{
    xml.writeStartElement(QStringLiteral("node"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(node.id));
    xml.writeAttribute(QStringLiteral("label"), GraphXmlText::safe(node.label));
    // A node without any readable time gets no start attribute.
    if (node.firstTime != GraphListing::NoTime)
        xml.writeAttribute(QStringLiteral("start"), GraphXmlText::timeText(node.firstTime));
    xml.writeStartElement(QStringLiteral("attvalues"));
    for (size_t i = 0; i < node.attributes.size(); ++i) {
        // Null values get no attvalue; a node whose values are all null keeps an empty attvalues
        // element.
        if (node.attributes[i].isNull())
            continue;
        xml.writeEmptyElement(QStringLiteral("attvalue"));
        xml.writeAttribute(QStringLiteral("for"), QString::number(i));
        xml.writeAttribute(QStringLiteral("value"), GraphXmlText::valueText(node.attributes[i]));
    }
    xml.writeEndElement();
    int red = 0;
    int green = 0;
    int blue = 0;
    // The channels start at 0 and are filled from the node's colour text.
    GraphXmlText::colourChannels(node.color, red, green, blue);
    xml.writeEmptyElement(kViz, QStringLiteral("color"));
    xml.writeAttribute(QStringLiteral("r"), QString::number(red));
    xml.writeAttribute(QStringLiteral("g"), QString::number(green));
    xml.writeAttribute(QStringLiteral("b"), QString::number(blue));
    // Each node carries a viz size; GraphListing::Node defaults it to 50.
    xml.writeEmptyElement(kViz, QStringLiteral("size"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(node.size));
    // Closes the node element opened above.
    xml.writeEndElement();
}

void writeAttvalue(QXmlStreamWriter &xml, const QString &id, const QString &value)
{
    xml.writeEmptyElement(QStringLiteral("attvalue"));
    xml.writeAttribute(QStringLiteral("for"), id);
    xml.writeAttribute(QStringLiteral("value"), value);
}

// One spell per dated entry, in time order: the moments the relationship was seen. `sorted` is
// scratch space kept from edge to edge.
void writeSpells(QXmlStreamWriter &xml, const std::vector<qint64> *times, std::vector<qint64> &sorted)
{
    // With no times, or an empty list, no spells element is written.
    if (!times || times->empty())
        return;
    // The listing's times are const and kept in reading order, so they are sorted in the scratch
    // copy. For times {30, 10, 20}, the spells come out as 10, 20, 30, each with start equal to
    // end.
    sorted.assign(times->begin(), times->end());
    std::sort(sorted.begin(), sorted.end());
    xml.writeStartElement(QStringLiteral("spells"));
    for (const qint64 time : sorted) {
        const QString text = GraphXmlText::timeText(time);
        xml.writeEmptyElement(QStringLiteral("spell"));
        xml.writeAttribute(QStringLiteral("start"), text);
        xml.writeAttribute(QStringLiteral("end"), text);
    }
    xml.writeEndElement();
}

/// Writes the typed edges with their running index as id.
class EdgeWriter
{
public:
    // Kind names are escaped once here, so each edge just looks up its label by index.
    EdgeWriter(QXmlStreamWriter &xml, const GraphListing &graph)
        : m_xml(xml)
    {
        for (const std::string &kind : graph.kindNames())
            m_kinds << GraphXmlText::safe(kind);
    }

    void write(const GraphListing::TypedEdge &edge)
    {
        m_xml.writeStartElement(QStringLiteral("edge"));
        // Ids run 0, 1, 2, … across all typed edges in listing order.
        m_xml.writeAttribute(QStringLiteral("id"), QString::number(m_index++));
        m_xml.writeAttribute(QStringLiteral("source"), QString::number(edge.from));
        m_xml.writeAttribute(QStringLiteral("target"), QString::number(edge.to));
        m_xml.writeAttribute(QStringLiteral("label"), m_kinds.at(edge.kind));
        m_xml.writeAttribute(QStringLiteral("weight"), QString::number(edge.weight));
        // start and end are written together, and only when the edge has a first time; end comes
        // from lastTime.
        if (edge.firstTime != GraphListing::NoTime) {
            m_xml.writeAttribute(QStringLiteral("start"), GraphXmlText::timeText(edge.firstTime));
            m_xml.writeAttribute(QStringLiteral("end"), GraphXmlText::timeText(edge.lastTime));
        }
        m_xml.writeStartElement(QStringLiteral("attvalues"));
        writeAttvalue(m_xml, kKindId, m_kinds.at(edge.kind));
        // The names of the filters that gave an edge between these two ends, of any kind, as one
        // text.
        writeAttvalue(m_xml, kFiltersId, GraphXmlText::filtersText(edge.filters));
        m_xml.writeEndElement();
        // Spells come after attvalues, inside the edge element.
        writeSpells(m_xml, edge.times, m_sorted);
        m_xml.writeEndElement();
    }

private:
    QXmlStreamWriter &m_xml;
    QStringList m_kinds;
    qint64 m_index = 0;
    // Kept across edges so that sorting does not allocate for each one.
    std::vector<qint64> m_sorted;
};

} // namespace

bool GexfGraphWriter::write(const GraphListing &graph, QIODevice &device)
{
    // Device failures show up as hasError() on this writer, and every listing visitor checks it.
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kNamespace);
    xml.writeNamespace(kViz, QStringLiteral("viz"));
    xml.writeNamespace(kSchemaInstance, QStringLiteral("xsi"));
    // The root element is in the default namespace and carries xsi:schemaLocation.
    xml.writeStartElement(kNamespace, QStringLiteral("gexf"));
    xml.writeAttribute(kSchemaInstance, QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd"));
    // The declared version is "1.2", matching the namespace.
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("meta"));
    xml.writeTextElement(QStringLiteral("creator"), QStringLiteral("Tavrick"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("graph"));
    // A timed network is dynamic: readers can play it over the times of its nodes and edges. The
    // "date" format is the one every reader knows; the values are full ISO 8601 date-times.
    xml.writeAttribute(QStringLiteral("mode"), graph.timed() ? QStringLiteral("dynamic") : QStringLiteral("static"));
    // timeformat is written only for a timed graph, the same case in which mode is "dynamic".
    if (graph.timed())
        xml.writeAttribute(QStringLiteral("timeformat"), QStringLiteral("date"));
    xml.writeAttribute(QStringLiteral("defaultedgetype"),
                       graph.directed() ? QStringLiteral("directed") : QStringLiteral("undirected"));
    // Declarations go inside graph, before nodes. On failure the partial text is left for the
    // caller to drop.
    if (!writeAttributeDeclarations(xml, graph))
        return false;
    xml.writeStartElement(QStringLiteral("nodes"));
    // Returning false once the writer has an error ends the listing, so nodesListed is then false.
    const bool nodesListed = graph.forEachNode([&xml](const GraphListing::Node &node) {
        writeNode(xml, node);
        return !xml.hasError();
    });
    if (!nodesListed)
        return false;
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("edges"));
    // Built after the nodes are listed; it holds the escaped kind names and the running edge
    // index.
    EdgeWriter edges(xml, graph);
    const bool edgesListed = graph.forEachTypedEdge([&](const GraphListing::TypedEdge &edge) {
        edges.write(edge);
        return !xml.hasError();
    });
    if (!edgesListed)
        return false;
    xml.writeEndElement();
    // writeEndDocument also closes the still-open graph and gexf elements.
    xml.writeEndDocument();
    return !xml.hasError();
}
