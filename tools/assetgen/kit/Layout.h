#pragma once
// Builders for layout files (docs/layout-format.md). Positions are points, y up, relative to the
// bottom-left corner of the parent's content rectangle; sprite rectangles are picture pixels,
// origin top-left, y down.
//
//   using namespace assetgen::layout;
//   Node root = Node::node().name("root");
//   root.add(Node::sprite("Menu/Sky.png").tag(10).pos(675, 384).z(-1));
//   root.add(Node::button("Menu/Info.png", "Menu/InfoOn.png").tag(1000).pos(60, 700));
//   Timeline tl;
//   tl.add(Track("#10", Property::Rotation).key(0, 0.0).key(60, 10.0, Ease::InOut));
//   tl.event(30, "apito");
//   pack.writeLayout("Menu/MenuScene.csb", document(root, tl));
//
// Fields left unset are not written, so the loader's defaults apply.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace assetgen::layout {

using Json = nlohmann::ordered_json;

class Node {
  public:
    enum class Kind { Node, Sprite, Button };

    static Node node(std::string name = "");
    static Node sprite(std::string picture);
    static Node button(std::string normal, std::string pressed = "", std::string disabled = "");

    Node& name(std::string n);
    Node& tag(int t);
    Node& pos(double x, double y);
    Node& anchor(double ax, double ay);
    Node& size(double w, double h);
    Node& scale(double s);
    Node& scale(double sx, double sy);
    Node& rotation(double degrees);
    Node& opacity(int o);  // 0..255
    Node& visible(bool v);
    Node& z(int order);
    Node& picture(std::string p);                        // sprite
    Node& rect(double x, double y, double w, double h);  // sprite, picture pixels
    Node& normal(std::string p);                         // button
    Node& pressed(std::string p);                        // button
    Node& disabled(std::string p);                       // button

    Node& add(Node child);  // appended after the earlier children
    std::vector<Node>& children() { return children_; }
    const std::vector<Node>& children() const { return children_; }

    Kind kind() const { return kind_; }
    const std::string& getName() const { return name_; }
    std::optional<int> getTag() const { return tag_; }

    Json json() const;  // fields in the order of the format's table

  private:
    explicit Node(Kind k) : kind_(k) {}
    Kind kind_;
    std::string name_;
    std::optional<int> tag_;
    std::optional<std::pair<double, double>> pos_, anchor_, size_, scale_;
    bool scaleUniform_ = true;
    std::optional<double> rotation_;
    std::optional<int> opacity_;
    std::optional<bool> visible_;
    std::optional<int> z_;
    std::string picture_;
    std::optional<std::vector<double>> rect_;
    std::string normal_, pressed_, disabled_;
    std::vector<Node> children_;
};

enum class Property { Position, Scale, Rotation, Opacity, Visible };
enum class Ease { Linear, In, Out, InOut };

class Track {
  public:
    // target: "#tag" or a node name.
    Track(std::string target, Property property);
    static Track tag(int tag, Property property) {
        return Track("#" + std::to_string(tag), property);
    }

    Track& key(int frame, double value, Ease ease = Ease::Linear);  // rotation, opacity, scale
    Track& key(int frame, double x, double y, Ease ease = Ease::Linear);  // position, scale xy
    Track& key(int frame, bool visible);                                  // visible
    Json json() const;
    int lastFrame() const;

  private:
    std::string target_;
    Property property_;
    Json keys_ = Json::array();
    int last_ = 0;
};

class Timeline {
  public:
    Timeline& duration(int lastFrame);  // defaults to the largest key or event frame
    Timeline& add(Track track);
    Timeline& event(int frame, std::string name);
    Json json() const;
    bool empty() const { return tracks_.empty() && events_.empty() && !duration_; }

  private:
    std::optional<int> duration_;
    std::vector<Track> tracks_;
    std::vector<std::pair<int, std::string>> events_;
};

// A whole layout document: { "version": 1, "root": ..., "timeline": ... }.
Json document(const Node& root);
Json document(const Node& root, const Timeline& timeline);

// The file text: two-space indentation, arrays of plain values on one line, whole numbers
// without a fraction.
std::string serialize(const Json& document);

// Seconds to frames at the format's 60 frames per second.
constexpr int frames(double seconds) {
    return int(seconds * 60.0 + 0.5);
}

}  // namespace assetgen::layout
