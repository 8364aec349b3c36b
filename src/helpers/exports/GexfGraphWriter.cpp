// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GexfGraphWriter.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include "exports/GraphXmlText.h"
#include "exports/NetworkGraph.h"

namespace {

const QString kNamespace = QStringLiteral("http://gexf.net/1.3");
const QString kViz = QStringLiteral("http://gexf.net/1.3/viz");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kFiltersId = QStringLiteral("filters");

void writeAttributeDeclarations(QXmlStreamWriter &xml, const NetworkGraph &graph)
{
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("node"));
    const QStringList names = graph.attributeNames();
    for (int i = 0; i < names.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("attribute"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(i));
        xml.writeAttribute(QStringLiteral("title"), GraphXmlText::safe(names.at(i).toStdString()));
        xml.writeAttribute(QStringLiteral("type"), GraphXmlText::typeName(GraphXmlText::attributeType(graph, i)));
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("attributes"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("edge"));
    xml.writeEmptyElement(QStringLiteral("attribute"));
    xml.writeAttribute(QStringLiteral("id"), kFiltersId);
    xml.writeAttribute(QStringLiteral("title"), kFiltersId);
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
    xml.writeEndElement();
}

void writeNode(QXmlStreamWriter &xml, const NetworkGraph::Node &node)
{
    xml.writeStartElement(QStringLiteral("node"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(node.id));
    xml.writeAttribute(QStringLiteral("label"), GraphXmlText::safe(node.label));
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

void writeEdge(QXmlStreamWriter &xml, const NetworkGraph &graph, size_t index)
{
    const NetworkGraph::Pair &pair = graph.pairs()[index];
    xml.writeStartElement(QStringLiteral("edge"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(index));
    xml.writeAttribute(QStringLiteral("source"), QString::number(graph.nodes()[size_t(pair.from)].id));
    xml.writeAttribute(QStringLiteral("target"), QString::number(graph.nodes()[size_t(pair.to)].id));
    xml.writeAttribute(QStringLiteral("weight"), QString::number(pair.weight));
    xml.writeStartElement(QStringLiteral("attvalues"));
    xml.writeEmptyElement(QStringLiteral("attvalue"));
    xml.writeAttribute(QStringLiteral("for"), kFiltersId);
    QStringList filters;
    for (const std::string &filter : graph.filtersOf(pair))
        filters << GraphXmlText::safe(filter);
    xml.writeAttribute(QStringLiteral("value"), filters.join(QLatin1String(", ")));
    xml.writeEndElement();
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
                       QStringLiteral("http://gexf.net/1.3 http://gexf.net/1.3/gexf.xsd"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.3"));
    xml.writeStartElement(QStringLiteral("meta"));
    xml.writeTextElement(QStringLiteral("creator"), QStringLiteral("Tavrick"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("graph"));
    xml.writeAttribute(QStringLiteral("mode"), QStringLiteral("static"));
    xml.writeAttribute(QStringLiteral("defaultedgetype"),
                       graph.directed() ? QStringLiteral("directed") : QStringLiteral("undirected"));
    writeAttributeDeclarations(xml, graph);
    xml.writeStartElement(QStringLiteral("nodes"));
    for (const NetworkGraph::Node &node : graph.nodes())
        writeNode(xml, node);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("edges"));
    for (size_t i = 0; i < graph.pairs().size() && !xml.hasError(); ++i)
        writeEdge(xml, graph, i);
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}
