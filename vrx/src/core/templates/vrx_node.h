// The intrusive tree base of node trees (a model's nodes, the scene tree): parent, first child
// and next sibling links, children kept in insertion order.
#pragma once

namespace vrx {

template <typename T>
class Node {
 public:
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node() = default;

  T* GetParent() const { return parent_; }
  T* GetFirstChild() const { return firstChild_; }
  T* GetNextSibling() const { return nextSibling_; }

  // Appends `child` (not linked anywhere) to the end of the child list.
  void AddChild(T* child) {
    Node* node = child;
    node->parent_ = static_cast<T*>(this);
    node->nextSibling_ = nullptr;
    if (firstChild_ == nullptr) {
      firstChild_ = child;
    } else {
      LastOf(firstChild_)->nextSibling_ = child;
    }
  }
  // Links `child` (not linked anywhere) as the first child.
  void PrependChild(T* child) {
    Node* node = child;
    node->parent_ = static_cast<T*>(this);
    node->nextSibling_ = firstChild_;
    firstChild_ = child;
  }
  // Appends `sibling` (not linked anywhere) after the last sibling of this root.
  void AddSibling(T* sibling) { LastOf(static_cast<T*>(this))->nextSibling_ = sibling; }
  // Unlinks this node from its parent's child list.
  void Unlink() {
    if (parent_ != nullptr) {
      Node* parent = parent_;
      if (parent->firstChild_ == this) {
        parent->firstChild_ = nextSibling_;
      } else {
        for (Node* node = parent->firstChild_; node != nullptr; node = node->nextSibling_) {
          if (node->nextSibling_ == this) {
            node->nextSibling_ = nextSibling_;
            break;
          }
        }
      }
    }
    parent_ = nullptr;
    nextSibling_ = nullptr;
  }
  // Deletes every descendant, deepest first; the node itself stays.
  void DeleteChildren() {
    T* child = firstChild_;
    while (child != nullptr) {
      Node* node = child;
      T* next = node->nextSibling_;
      node->DeleteChildren();
      node->Unlink();
      delete node;
      child = next;
    }
  }

 private:
  static Node* LastOf(Node* node) {
    while (node->nextSibling_ != nullptr) node = node->nextSibling_;
    return node;
  }

  T* parent_ = nullptr;
  T* firstChild_ = nullptr;
  T* nextSibling_ = nullptr;
};

}  // namespace vrx
