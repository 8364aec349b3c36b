// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GexfGraphWriter.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <algorithm>

#include "exports/GraphXmlText.h"
#include "exports/NetworkGraph.h"

namespace {

// GEXF 1.2draft: the version every current reader opens (1.3 is refused by older ones).
const QString kNamespace = QStringLiteral("http://www.gexf.net/1.2draft");
const QString kViz = QStringLiteral("http://www.gexf.net/1.2draft/viz");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kFiltersId = QStringLiteral("filters");
const QString kKindId = QStringLiteral("kind");

void writeAttribute(QXmlStreamWriter &xml, const QString &id, const QString &title, const QString &type)
{
    xml.writeEmptyElement(QStringLiteral("attribute"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("title"), title);
    xml.writeAttribute(QStringLiteral("type"), type);
}

void writeAttributeDeclarations(QXmlStreamWriter &xml, const NetworkGraph &graph)
{
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("node"));
    const QStringList names = graph.attributeNames();
    for (int i = 0; i < names.size(); ++i)
        writeAttribute(xml, QString::number(i), GraphXmlText::safe(names.at(i).toStdString()),
                       GraphXmlText::typeName(GraphXmlText::attributeType(graph, i)));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("edge"));
    writeAttribute(xml, kKindId, kKindId, QStringLiteral("string"));
    writeAttribute(xml, kFiltersId, kFiltersId, QStringLiteral("string"));
    xml.writeEndElement();
}

void writeNode(QXmlStreamWriter &xml, const NetworkGraph::Node &node)
{
    xml.writeStartElement(QStringLiteral("node"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(node.id));
    xml.writeAttribute(QStringLiteral("label"), GraphXmlText::safe(node.label));
    if (node.firstTime != NetworkGraph::NoTime)
        xml.writeAttribute(QStringLiteral("start"), GraphXmlText::timeText(node.firstTime));
    xml.writeStartElement(QStringLiteral("attvalues"));
    for (size_t i = 0; i < node.attributes.size(); ++i) {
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
    GraphXmlText::colourChannels(node.color, red, green, blue);
    xml.writeEmptyElement(kViz, QStringLiteral("color"));
    xml.writeAttribute(QStringLiteral("r"), QString::number(red));
    xml.writeAttribute(QStringLiteral("g"), QString::number(green));
    xml.writeAttribute(QStringLiteral("b"), QString::number(blue));
    xml.writeEmptyElement(kViz, QStringLiteral("size"));
    xml.writeAttribute(QStringLiteral("value"), QString::number(node.size));
    xml.writeEndElement();
}

void writeAttvalue(QXmlStreamWriter &xml, const QString &id, const QString &value)
{
    xml.writeEmptyElement(QStringLiteral("attvalue"));
    xml.writeAttribute(QStringLiteral("for"), id);
    xml.writeAttribute(QStringLiteral("value"), value);
}

// One spell per dated entry, in time order: the moments the relationship was seen.
void writeSpells(QXmlStreamWriter &xml, std::vector<qint64> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    xml.writeStartElement(QStringLiteral("spells"));
    for (const qint64 time : times) {
        const QString text = GraphXmlText::timeText(time);
        xml.writeEmptyElement(QStringLiteral("spell"));
        xml.writeAttribute(QStringLiteral("start"), text);
        xml.writeAttribute(QStringLiteral("end"), text);
    }
    xml.writeEndElement();
}

void writeEdge(QXmlStreamWriter &xml, const NetworkGraph &graph, size_t index, const QStringList &kinds)
{
    const NetworkGraph::TypedEdge &edge = graph.typedEdges()[index];
    xml.writeStartElement(QStringLiteral("edge"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(index));
    xml.writeAttribute(QStringLiteral("source"), QString::number(graph.nodes()[size_t(edge.from)].id));
    xml.writeAttribute(QStringLiteral("target"), QString::number(graph.nodes()[size_t(edge.to)].id));
    xml.writeAttribute(QStringLiteral("label"), kinds.at(edge.kind));
    xml.writeAttribute(QStringLiteral("weight"), QString::number(edge.weight));
    if (edge.firstTime != NetworkGraph::NoTime) {
        xml.writeAttribute(QStringLiteral("start"), GraphXmlText::timeText(edge.firstTime));
        xml.writeAttribute(QStringLiteral("end"), GraphXmlText::timeText(edge.lastTime));
    }
    xml.writeStartElement(QStringLiteral("attvalues"));
    writeAttvalue(xml, kKindId, kinds.at(edge.kind));
    QStringList filters;
    for (const std::string &filter : graph.filtersOf(graph.pairs()[size_t(edge.pair)]))
        filters << GraphXmlText::safe(filter);
    writeAttvalue(xml, kFiltersId, filters.join(QLatin1String(", ")));
    xml.writeEndElement();
    writeSpells(xml, edge.times);
    xml.writeEndElement();
}

} // namespace

bool GexfGraphWriter::write(const NetworkGraph &graph, QIODevice &device)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kNamespace);
    xml.writeNamespace(kViz, QStringLiteral("viz"));
    xml.writeNamespace(kSchemaInstance, QStringLiteral("xsi"));
    xml.writeStartElement(kNamespace, QStringLiteral("gexf"));
    xml.writeAttribute(kSchemaInstance, QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("meta"));
    xml.writeTextElement(QStringLiteral("creator"), QStringLiteral("Tavrick"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("graph"));
    // A timed network is dynamic: readers can play it over the times of its nodes and edges. The
    // "date" format is the one every reader knows; the values are full ISO 8601 date-times.
    xml.writeAttribute(QStringLiteral("mode"), graph.timed() ? QStringLiteral("dynamic") : QStringLiteral("static"));
    if (graph.timed())
        xml.writeAttribute(QStringLiteral("timeformat"), QStringLiteral("date"));
    xml.writeAttribute(QStringLiteral("defaultedgetype"),
                       graph.directed() ? QStringLiteral("directed") : QStringLiteral("undirected"));
    writeAttributeDeclarations(xml, graph);
    xml.writeStartElement(QStringLiteral("nodes"));
    for (const NetworkGraph::Node &node : graph.nodes())
        writeNode(xml, node);
    xml.writeEndElement();
    QStringList kinds;
    for (const std::string &kind : graph.kindNames())
        kinds << GraphXmlText::safe(kind);
    xml.writeStartElement(QStringLiteral("edges"));
    for (size_t i = 0; i < graph.typedEdges().size() && !xml.hasError(); ++i)
        writeEdge(xml, graph, i, kinds);
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}
