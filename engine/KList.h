#pragma once
// An intrusive, non-owning, doubly linked registry of engine objects (oldest at the head). It has no lock:
// each owner decides which thread may change it. Nodes are linked through KObjectListable.

#include <cstdint>

#include "engine/KObjectListable.h"

template <class T>
class KList : public KObjectListable {
public:
    int32_t count = 0;
    T* head = nullptr;
    T* tail = nullptr;

    // Appends the node at the tail.
    void append(T* node)
    {
        node->next = nullptr;
        node->previous = tail;
        if (tail) tail->next = node;
        tail = node;
        if (!node->previous) head = node;
        ++count;
    }

    // Unlinks a node that is in this list; its own links are left as they were.
    void unlink(T* node)
    {
        if (node->previous) node->previous->next = node->next;
        if (node->next) node->next->previous = node->previous;
        if (head == node) head = static_cast<T*>(node->next);
        if (tail == node) tail = static_cast<T*>(node->previous);
        --count;
    }

    // The node after this one, for walks from the head: for (T* n = l.head; n; n = KList<T>::after(n)).
    static T* after(T* node) { return static_cast<T*>(node->next); }

    // Unlinks the head and deletes it until the list is empty; for registries that own their nodes.
    void deleteAll()
    {
        while (head) {
            T* node = head;
            unlink(node);
            delete node;
        }
    }
};
