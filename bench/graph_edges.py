#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference for `tavrick-bench graph --preset mention|cohashtag --time created_at`: the same
weighted, time-stamped edge list built from the generated posts with the standard library alone,
then written as GEXF with networkx (timed apart: the comparison leaves the writing out).

    graph_edges.py mention|cohashtag POSTS.jsonl [OUT.gexf]

Prints edges=E weight=W seconds=S (building), then write_seconds=X when OUT is given."""
import json
import sys
import time
from datetime import datetime
from itertools import combinations


def edges_of(kind, path):
    edges = {}  # (source, target) -> [weight, first, last]
    with open(path, encoding="utf-8") as posts:
        for line in posts:
            post = json.loads(line)
            when = datetime.strptime(post["created_at"], "%a %b %d %H:%M:%S %z %Y")
            entities = post.get("entities") or {}
            if kind == "mention":
                author = post["user"]["screen_name"]
                names = dict.fromkeys(m["screen_name"] for m in entities.get("user_mentions", []))
                pairs = ((author, name) for name in names)
            else:
                tags = list(dict.fromkeys(h["text"] for h in entities.get("hashtags", [])))
                pairs = (tuple(sorted(p)) for p in combinations(tags, 2))
            for pair in pairs:
                edge = edges.get(pair)
                if edge is None:
                    edges[pair] = [1, when, when]
                else:
                    edge[0] += 1
                    if when < edge[1]:
                        edge[1] = when
                    if when > edge[2]:
                        edge[2] = when
    return edges


def write_gexf(kind, edges, out):
    import networkx as nx
    graph = nx.DiGraph() if kind == "mention" else nx.Graph()
    for (source, target), (weight, first, last) in edges.items():
        graph.add_edge(source, target, weight=weight, kind=kind, start=first.isoformat(), end=last.isoformat())
    nx.write_gexf(graph, out)


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("mention", "cohashtag"):
        sys.exit(__doc__)
    kind, path = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    edges = edges_of(kind, path)
    built = time.perf_counter() - start
    weight = sum(edge[0] for edge in edges.values())
    print(f"edges={len(edges)} weight={weight} seconds={built:.4f}", flush=True)
    if len(sys.argv) == 4:
        start = time.perf_counter()
        write_gexf(kind, edges, sys.argv[3])
        print(f"write_seconds={time.perf_counter() - start:.4f}")


if __name__ == "__main__":
    main()
