#!/usr/bin/env python3
"""Writes assets/Scenes/Login.scene.json: the login screen and the real-name
verification panel, laid out on a 1080x1920 portrait canvas.

Run from the repository root: python3 tools/make_login_scene.py
The output is committed; edit this file, not the JSON.
"""
import json
import os

BROWN = "#5A2D0C"
RED = "#D8342C"
LINK = "#2A6FD6"
WHITE = "#FFFFFF"
GREY = "#9A8A7A"
CENTRE = [0.5, 0.5]


def rect(pos=(0, 0), size=(0, 0), anchor_min=CENTRE, anchor_max=CENTRE, pivot=CENTRE):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def full():
    return rect(anchor_min=[0, 0], anchor_max=[1, 1])


def node(name, transform, components=(), children=(), active=True):
    n = {"name": name, "transform": transform, "components": list(components), "children": list(children)}
    if not active:
        n["active"] = False
    return n


def image(sprite=None, color=None, sliced=False, raycast=False):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "Sprites/" + sprite
    if color:
        c["color"] = color
    if sliced:
        c["imageType"] = 1
    return c


def text(value, size, color=BROWN, align=4, wrap=False, raycast=False, spacing=None):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "horizontalOverflow": 0 if wrap else 1, "verticalOverflow": 1, "raycastTarget": raycast}
    if spacing:
        c["lineSpacing"] = spacing
    return c


def label(name, value, size, pos, box, color=BROWN, align=4, wrap=False, spacing=None):
    return node(name, rect(pos, box), [text(value, size, color, align, wrap, spacing=spacing)])


def button(name, caption, pos, size, sprite="UI_Button_Yellow", font=56, color=None):
    if color is None:
        color = "#7A3B00" if sprite == "UI_Button_Yellow" else WHITE
    return node(name, rect(pos, size), [image(sprite, sliced=True, raycast=True), {"type": "Button"}],
                [node("Text", full(), [text(caption, font, color)])])


def link(name, caption, pos, width, size=36):
    """A policy link: blue text that is its own hit area."""
    return node(name, rect(pos, (width, 64), pivot=[0, 0.5]),
                [text(caption, size, LINK, align=3, raycast=True), {"type": "Button"}])


def shade():
    return node("Shade", full(), [image(color="#000000A0", raycast=True)])


def panel(name, size, pos, children):
    return node(name, rect(pos, size), [image("UI_Panel", sliced=True, raycast=True)], children)


def input_field(name, pos, hint):
    return node(name, rect(pos, (640, 110)),
                [image("UI_Panel", color="#F4ECE4", sliced=True, raycast=True), {"type": "InputField",
                 "textComponent": "./Text", "placeholder": "./Placeholder"}],
                [node("Placeholder", rect((0, 0), (-60, 0), [0, 0], [1, 1]), [text(hint, 40, GREY, align=3)]),
                 node("Text", rect((0, 0), (-60, 0), [0, 0], [1, 1]), [text("", 44, BROWN, align=3)])])


def login_panel():
    block = "Canvas/LoginPanel/LoginBlock/"
    row = block + "AgreeRow/"
    agree = "Canvas/LoginPanel/LoginBlock/AgreeObj/Panel/"
    age = "Canvas/LoginPanel/AgeObj/Panel/"
    refs = {
        "type": "LoginPanel",
        "BeginBtn": block + "BeginBtn",
        "BeginToggle": row + "BeginToggle",
        "ToggleBtn": row + "ToggleBtn",
        "BeginCanvasGroup": block + "BeginCanvasGroup",
        "BeginSlide": "Canvas/LoginPanel/BeginSlide",
        "loginPanel": "Canvas/LoginPanel/LoginBlock",
        "UsedataBtn": row + "UsedataBtn",
        "UsedataBtn1": agree + "Links/UsedataBtn1",
        "ProxyBtn": row + "ProxyBtn",
        "ProxyBtn1": agree + "Links/ProxyBtn1",
        "AgeOpenBtn": "Canvas/LoginPanel/AgeOpenBtn",
        "AgeObj": "Canvas/LoginPanel/AgeObj",
        "AgeCloseBtn": age + "AgeCloseBtn",
        "AgreeObj": "Canvas/LoginPanel/LoginBlock/AgreeObj",
        "AgreePanelBtn": agree + "AgreePanelBtn",
        "AgreePanelCloseBtn": agree + "AgreePanelCloseBtn",
        "CertifictionPanel": "Canvas/CertifictionPanel",
    }
    title = node("Title", rect((0, 430), (1000, 700)), [], [
        node("Candy", rect((0, 90), (360, 360)), [image("CandyBig")]),
        node("Left", rect((-300, 40), (170, 170)), [image("Candy3")]),
        node("Right", rect((300, 40), (190, 190)), [image("Candy6")]),
        label("Name", "Drovik", 150, (0, -210), (1000, 180), color=RED),
        label("Slogan", "软糖合成 · 开心领红包", 52, (0, -330), (1000, 80), color=WHITE),
    ])
    age_btn = node("AgeOpenBtn", rect((-40, -60), (150, 180), [1, 1], [1, 1], [1, 1]),
                   [image("UI_Button_Green", sliced=True, raycast=True), {"type": "Button"}],
                   [label("Rating", "12+", 60, (0, 22), (150, 80), color=WHITE),
                    label("Caption", "适龄提示", 28, (0, -46), (150, 40), color=WHITE)])
    agree_row = node("AgreeRow", rect((0, -640), (900, 80)), [], [
        node("BeginToggle", rect((-400, 0), (105, 60)),
             [image("UI_ToggleOff", raycast=True), {"type": "Toggle", "isOn": False, "graphic": "./Check"}],
             [node("Check", full(), [image("UI_ToggleOn")])]),
        node("ToggleBtn", rect((-330, 0), (252, 64), pivot=[0, 0.5]),
             [text("我已阅读并同意", 36, WHITE, align=3, raycast=True), {"type": "Button"}]),
        link("UsedataBtn", "《用户协议》", (-78, 0), 216),
        label("And", "和", 36, (156, 0), (40, 64), color=WHITE),
        link("ProxyBtn", "《隐私政策》", (176, 0), 216),
    ])
    reminder = node("BeginCanvasGroup", rect((-290, -560), (440, 110)),
                    [image("UI_Bubble", sliced=True), {"type": "CanvasGroup"}],
                    [label("Text", "请先勾选同意协议", 34, (0, 8), (420, 70))])
    slide = node("BeginSlide", rect((0, -520), (820, 52)),
                 [{"type": "Slider", "fillRect": "Canvas/LoginPanel/BeginSlide/Fill Area/Fill", "value": 0,
                   "interactable": False}],
                 [node("Background", full(), [image("UI_SliderBack", sliced=True)]),
                  node("Fill Area", full(), [], [node("Fill", full(), [image("UI_SliderFill", sliced=True)])]),
                  label("Caption", "正在进入游戏…", 40, (0, 80), (820, 60), color=WHITE)], active=False)
    notice = label("HealthNotice",
                   "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。\n"
                   "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。",
                   28, (0, -850), (1000, 110), color=WHITE, spacing=1.3)
    agree_obj = node("AgreeObj", full(), [], [
        shade(),
        panel("Panel", (880, 720), (0, 0), [
            label("Title", "温馨提示", 60, (0, 270), (800, 90), color=RED),
            label("Body", "为了更好地保障您的权益，请您阅读并同意以下协议后进入游戏：", 38, (0, 130), (760, 130),
                  wrap=True, spacing=1.3),
            node("Links", rect((0, 10), (760, 70)), [], [
                link("UsedataBtn1", "《用户协议》", (-250, 0), 216, 40),
                label("And", "和", 40, (0, 0), (50, 64)),
                link("ProxyBtn1", "《隐私政策》", (30, 0), 216, 40),
            ]),
            button("AgreePanelCloseBtn", "不同意", (-200, -220), (340, 140), "UI_Button_Red", 50),
            button("AgreePanelBtn", "同意并进入", (200, -220), (340, 140), "UI_Button_Yellow", 50),
        ]),
    ], active=False)
    login_block = node("LoginBlock", full(), [], [
        button("BeginBtn", "开始游戏", (0, -400), (640, 180), font=68),
        agree_row,
        reminder,
        agree_obj,  # inside the block: hidden with it when the progress starts
    ])
    age_obj = node("AgeObj", full(), [], [
        shade(),
        panel("Panel", (900, 960), (0, 0), [
            label("Title", "适龄提示", 60, (0, 390), (800, 90), color=RED),
            label("Body",
                  "1. 本游戏适合12周岁以上的用户使用。\n"
                  "2. 本游戏是一款休闲益智类游戏，玩家通过拖动和放下软糖，使相同的软糖合成更大的软糖。"
                  "游戏画面卡通，没有暴力、恐怖内容。\n"
                  "3. 本游戏设有实名认证和防沉迷系统，未成年用户的游戏时段与时长受到限制。\n"
                  "4. 游戏中的奖励需满足条件方可提现，请理性游戏。",
                  36, (0, 40), (780, 560), align=0, wrap=True, spacing=1.4),
            button("AgeCloseBtn", "我知道了", (0, -360), (460, 150), "UI_Button_Yellow", 54),
        ]),
    ], active=False)
    return node("LoginPanel", full(), [refs], [title, age_btn, slide, notice, login_block, age_obj])


def certifiction_panel():
    root = "Canvas/CertifictionPanel/"
    refs = {
        "type": "CertifictionPanel",
        "nameInput": root + "Panel/NameInput",
        "idInput": root + "Panel/IdInput",
        "Tips": root + "TipBox/Tips",
        "GoTobtn": root + "Panel/GoTobtn",
        "nonageTips": root + "nonageTips",
        "Cancelbtn": root + "nonageTips/Panel/Cancelbtn",
    }
    form = panel("Panel", (920, 1240), (0, 20), [
        label("Title", "实名认证", 64, (0, 520), (800, 100), color=RED),
        label("Info", "根据国家防沉迷规定，进入游戏前需要完成实名认证。您填写的信息仅用于身份核验，我们将严格保密。",
              36, (0, 350), (780, 170), align=0, wrap=True, spacing=1.35),
        label("NameLabel", "姓名", 40, (-220, 185), (200, 60), align=3),
        input_field("NameInput", (0, 100), "请输入身份证上的姓名"),
        label("IdLabel", "身份证号", 40, (-220, -35), (200, 60), align=3),
        input_field("IdInput", (0, -120), "请输入18位身份证号码"),
        label("Hint", "未成年人的游戏时段与时长将受到限制", 30, (0, -250), (780, 50), color=GREY),
        button("GoTobtn", "提交认证", (0, -440), (560, 160), "UI_Button_Yellow", 60),
    ])
    tip_box = node("TipBox", rect((0, -690), (760, 120)), [image("UI_PanelDark", color="#000000D0", sliced=True)],
                   [node("Tips", rect((0, 0), (-40, 0), [0, 0], [1, 1]), [text("", 40, WHITE)])], active=False)
    nonage = node("nonageTips", full(), [], [
        shade(),
        panel("Panel", (880, 720), (0, 0), [
            label("Title", "温馨提示", 60, (0, 270), (800, 90), color=RED),
            label("Body",
                  "您已完成实名认证。您是未成年用户，根据国家规定，未成年人仅可在周五、周六、周日和法定节假日"
                  "每日20时至21时进入游戏，请合理安排游戏时间，注意劳逸结合。",
                  38, (0, 40), (760, 300), align=0, wrap=True, spacing=1.4),
            button("Cancelbtn", "我知道了", (0, -230), (460, 150), "UI_Button_Yellow", 54),
        ]),
    ], active=False)
    return node("CertifictionPanel", full(), [refs], [shade(), form, tip_box, nonage], active=False)


def resolve(n, parent=""):
    """Turns the references written "./Child" into paths from the scene root."""
    path = parent + "/" + n["name"] if parent else n["name"]
    for c in n.get("components", []):
        for k, v in c.items():
            if isinstance(v, str) and v.startswith("./"):
                c[k] = path + "/" + v[2:]
    for ch in n.get("children", []):
        resolve(ch, path)
    return n


def scene():
    camera = {"name": "UICamera", "transform": {"position": [0, 0, -100]},
              "components": [{"type": "Camera", "orthographicSize": 9.6, "depth": 0, "backgroundColor": "#8E7CC3"}]}
    # The backdrop is a world sprite behind the canvas (10.8 x 19.2 units at 100 pixels a unit).
    backdrop = {"name": "Background",
                "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Background", "sortingOrder": -10}]}
    canvas = node("Canvas", rect((0, 0), (1080, 1920)),
                  [{"type": "Canvas", "renderMode": 1, "worldCamera": "UICamera", "planeDistance": 100},
                   {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [1080, 1920],
                    "matchWidthOrHeight": 0}],
                  [login_panel(), certifiction_panel()])
    events = {"name": "EventSystem", "components": [{"type": "EventSystem"}]}
    return {"name": "Login", "objects": [camera, backdrop, resolve(canvas), events]}


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "Scenes", "Login.scene.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(scene(), f, ensure_ascii=False, indent=1)
        f.write("\n")
