// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphMLGraphWriter.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include "exports/GraphXmlText.h"
#include "exports/GraphListing.h"

namespace {

// The default namespace of every element written here.
const QString kNamespace = QStringLiteral("http://graphml.graphdrawing.org/xmlns");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Declares one data key: its id, whether it belongs to nodes or edges, its name and its type.
void writeKey(QXmlStreamWriter &xml, const QString &id, const QString &owner, const QString &name, const QString &type)
{
    xml.writeEmptyElement(QStringLiteral("key"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("for"), owner);
    xml.writeAttribute(QStringLiteral("attr.name"), name);
    xml.writeAttribute(QStringLiteral("attr.type"), type);
}

// False when the nodes could not be listed for the attributes' types.
bool writeKeys(QXmlStreamWriter &xml, const GraphListing &graph)
{
    bool listed = true;
    // attributeTypes reads the nodes for each attribute's type. When that reading fails, nothing
    // is written and write() returns false.
    const std::vector<GraphXmlText::Type> types = GraphXmlText::attributeTypes(graph, &listed);
    if (!listed)
        return false;
    const QString node = QStringLiteral("node");
    const QString edge = QStringLiteral("edge");
    const QString string = QStringLiteral("string");
    // Label, colour and size keys are always declared, because every node writes all three.
    writeKey(xml, QStringLiteral("label"), node, QStringLiteral("label"), string);
    writeKey(xml, QStringLiteral("color"), node, QStringLiteral("color"), string);
    writeKey(xml, QStringLiteral("size"), node, QStringLiteral("size"), QStringLiteral("int"));
    const QStringList names = graph.attributeNames();
    // Attribute i gets the key "a0", "a1", …, the same ids writeNode uses for the value at that
    // index.
    for (int i = 0; i < names.size(); ++i)
        writeKey(xml, QStringLiteral("a%1").arg(i), node, GraphXmlText::safe(names.at(i).toStdString()),
                 GraphXmlText::typeName(types[size_t(i)]));
    // Key ids must differ between node and edge keys. The node's time uses the id "first_time",
    // and the edge times use "edge_first_time" and "edge_last_time" under the names first_time and
    // last_time.
    if (graph.timed())
        writeKey(xml, QStringLiteral("first_time"), node, QStringLiteral("first_time"), string);
    // weight is declared as double; the integer count it carries is valid text for that type.
    writeKey(xml, QStringLiteral("weight"), edge, QStringLiteral("weight"), QStringLiteral("double"));
    writeKey(xml, QStringLiteral("kind"), edge, QStringLiteral("kind"), string);
    writeKey(xml, QStringLiteral("filters"), edge, QStringLiteral("filters"), string);
    if (graph.timed()) {
        writeKey(xml, QStringLiteral("edge_first_time"), edge, QStringLiteral("first_time"), string);
        writeKey(xml, QStringLiteral("edge_last_time"), edge, QStringLiteral("last_time"), string);
    }
    return true;
}

// writeCharacters escapes the text, so a label holding "<" or "&" stays valid XML.
void writeData(QXmlStreamWriter &xml, const QString &key, const QString &text)
{
    xml.writeStartElement(QStringLiteral("data"));
    xml.writeAttribute(QStringLiteral("key"), key);
    xml.writeCharacters(text);
    xml.writeEndElement();
}

void writeNode(QXmlStreamWriter &xml, const GraphListing::Node &node)
{
    xml.writeStartElement(QStringLiteral("node"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(node.id));
    // Label and colour are written even when empty.
    writeData(xml, QStringLiteral("label"), GraphXmlText::safe(node.label));
    writeData(xml, QStringLiteral("color"), GraphXmlText::safe(node.color));
    writeData(xml, QStringLiteral("size"), QString::number(node.size));
    for (size_t i = 0; i < node.attributes.size(); ++i) {
        // Null attribute values get no data element at all.
        if (!node.attributes[i].isNull())
            writeData(xml, QStringLiteral("a%1").arg(i), GraphXmlText::valueText(node.attributes[i]));
    }
    // The node's earliest time is written only when the node has one.
    if (node.firstTime != GraphListing::NoTime)
        writeData(xml, QStringLiteral("first_time"), GraphXmlText::timeText(node.firstTime));
    xml.writeEndElement();
}

// One edge per pair of ends and kind, weighted by its entries; `index` is its place in the listing.
void writeEdge(QXmlStreamWriter &xml, const GraphListing::TypedEdge &edge, qint64 index, const QStringList &kinds)
{
    xml.writeStartElement(QStringLiteral("edge"));
    // Edge ids are "e" followed by the listing index, giving e0, e1, ….
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("e%1").arg(index));
    xml.writeAttribute(QStringLiteral("source"), QString::number(edge.from));
    xml.writeAttribute(QStringLiteral("target"), QString::number(edge.to));
    writeData(xml, QStringLiteral("weight"), QString::number(edge.weight));
    // The edge's kind is an index into the escaped kind names built in write().
    writeData(xml, QStringLiteral("kind"), kinds.at(edge.kind));
    writeData(xml, QStringLiteral("filters"), GraphXmlText::filtersText(edge.filters));
    // The first and last times are written together, and only when the edge has a readable time.
    if (edge.firstTime != GraphListing::NoTime) {
        writeData(xml, QStringLiteral("edge_first_time"), GraphXmlText::timeText(edge.firstTime));
        writeData(xml, QStringLiteral("edge_last_time"), GraphXmlText::timeText(edge.lastTime));
    }
    xml.writeEndElement();
}

} // namespace

bool GraphMLGraphWriter::write(const GraphListing &graph, QIODevice &device)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kNamespace);
    xml.writeNamespace(kSchemaInstance, QStringLiteral("xsi"));
    xml.writeStartElement(kNamespace, QStringLiteral("graphml"));
    xml.writeAttribute(kSchemaInstance, QStringLiteral("schemaLocation"),
                       QStringLiteral("http://graphml.graphdrawing.org/xmlns "
                                      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd"));
    // Keys come before the graph element, so every data key is declared before any node or edge
    // uses it.
    if (!writeKeys(xml, graph))
        return false;
    xml.writeStartElement(QStringLiteral("graph"));
    // The single graph in the file has the id "G".
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("G"));
    xml.writeAttribute(QStringLiteral("edgedefault"),
                       graph.directed() ? QStringLiteral("directed") : QStringLiteral("undirected"));
    // Returning false once the writer has an error stops the listing, so a device failure ends
    // writing there.
    const bool nodesListed = graph.forEachNode([&xml](const GraphListing::Node &node) {
        writeNode(xml, node);
        return !xml.hasError();
    });
    if (!nodesListed)
        return false;
    // Kind names are escaped once here rather than once per edge.
    QStringList kinds;
    for (const std::string &kind : graph.kindNames())
        kinds << GraphXmlText::safe(kind);
    // Captured by reference, so each edge gets the next index.
    qint64 index = 0;
    const bool edgesListed = graph.forEachTypedEdge([&](const GraphListing::TypedEdge &edge) {
        writeEdge(xml, edge, index++, kinds);
        return !xml.hasError();
    });
    if (!edgesListed)
        return false;
    // Closes graph; writeEndDocument then closes the root element.
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}
