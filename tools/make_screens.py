"""Templates of the reward screens (standard library only).

Writes assets/Prefabs/UIPrefabs/<Screen>.prefab.json for the cash withdrawal
screen, the reward popups, the settings screen, the withdrawal history and
the newbie guide, laid out on the 1080 x 1920 portrait canvas, and the cash
reward table assets/Json/CashRewardTable.json.

    python3 tools/make_screens.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "Prefabs", "UIPrefabs")

# ---- palette ----
INK = "#5A2D0C"        # body text on light panels
INK_SOFT = "#8A5A2B"
RED = "#E8452C"
GOLD = "#FFE340"
WHITE = "#FFFFFF"
SHADE = "#000000B0"


# ---- node helpers ----

def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), amin=None, amax=None, scale=None):
    t = {
        "type": "RectTransform",
        "anchorMin": list(amin or anchor),
        "anchorMax": list(amax or anchor),
        "pivot": list(pivot),
        "anchoredPosition": list(pos),
        "sizeDelta": list(size),
    }
    if scale is not None:
        t["scale"] = list(scale)
    return t


def stretch(inset=0):
    return rect(size=(-2 * inset, -2 * inset), amin=(0, 0), amax=(1, 1))


def node(name, transform, components=(), children=(), active=True):
    n = {"name": name, "transform": transform, "components": list(components), "children": list(children)}
    if not active:
        n["active"] = False
    return n


def image(sprite=None, color=None, sliced=False, raycast=False, preserve=False):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "Sprites/" + sprite
    if color:
        c["color"] = color
    if sliced:
        c["imageType"] = 1
    if preserve:
        c["preserveAspect"] = True
    return c


def text(s, size, color=INK, align=4, wrap=False):
    return {
        "type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align,
        "horizontalOverflow": 0 if wrap else 1, "verticalOverflow": 1, "raycastTarget": False,
    }


def label(name, s, size, color=INK, pos=(0, 0), box=(800, 90), align=4, anchor=(0.5, 0.5), wrap=False, active=True):
    """A text; anchored to a side, `pos` is measured from that side to the text's near edge."""
    pivot = (anchor[0] if anchor[0] in (0, 1) else 0.5, 0.5)
    return node(name, rect(pos, box, anchor=anchor, pivot=pivot), [text(s, size, color, align, wrap)], active=active)


def button(name, s, sprite, pos, size, font=56, color=WHITE, active=True, anchor=(0.5, 0.5)):
    kids = [label("Label", s, font, color, pos=(0, 6), box=(size[0] - 40, size[1]))] if s else []
    return node(name, rect(pos, size, anchor=anchor), [image(sprite, sliced=True, raycast=True), {"type": "Button"}], kids,
                active=active)


def close_button(name, pos, anchor=(0.5, 0.5), size=96):
    return node(name, rect(pos, (size, size), anchor=anchor),
                [image("Icon_Close", raycast=True, preserve=True), {"type": "Button"}])


def icon(name, sprite, pos, size, color=None, anchor=(0.5, 0.5), active=True):
    return node(name, rect(pos, (size, size), anchor=anchor), [image(sprite, color=color, preserve=True)],
                active=active)


def panel(name, pos, size, children, sprite="UI_Panel", color=None, raycast=True):
    return node(name, rect(pos, size), [image(sprite, color=color, sliced=True, raycast=raycast)], children)


def shade(name="Shade"):
    return node(name, stretch(), [image(color=SHADE, raycast=True)])


def slider(name, pos, width, height=36):
    fill = node("Fill Area", stretch(), [], [
        node("Fill", rect(size=(0, 0), amin=(0, 0), amax=(0, 1), pivot=(0, 0.5)),
             [image("UI_SliderFill", sliced=True)])])
    return node(name, rect(pos, (width, height)), [
        image("UI_SliderBack", sliced=True),
        {"type": "Slider", "fillRect": None, "value": 0, "interactable": False},
    ], [fill])


def wire_slider(root):
    """Point each Slider's fillRect at its own Fill, by path from the prefab root."""
    def walk(n, rel):
        for c in n["components"]:
            if c["type"] == "Slider" and c["fillRect"] is None:
                c["fillRect"] = (rel + "/" if rel else "") + "Fill Area/Fill"
        for ch in n["children"]:
            walk(ch, (rel + "/" if rel else "") + ch["name"])
    walk(root, "")


def write(name, root):
    wire_slider(root)
    path = os.path.join(OUT, name + ".prefab.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


def list_content(width, spacing, template):
    """A scroll list's content, hung from the viewport's top: rows stacked
    downwards, the row template (inactive) as its first child."""
    return node("Content", rect((0, 0), (width, 0), anchor=(0.5, 1), pivot=(0.5, 1)), [
        {"type": "VerticalLayoutGroup", "padding": {"left": 0, "right": 0, "top": 10, "bottom": 10},
         "spacing": spacing, "childAlignment": 1, "childControlWidth": False, "childControlHeight": False,
         "childForceExpandWidth": False, "childForceExpandHeight": False},
        {"type": "ContentSizeFitter", "verticalFit": 2},
    ], [template])


def view(name, component, children):
    return node(name, stretch(), [component], children)


# ---- the cash withdrawal screen ----

def task_row(at):
    """One merge task row; the first child of the list content, kept inactive.
    `at` is its path from the view root (references are paths from there)."""
    refs = {"DescText": "Normal/Desc", "levelSlider": "Normal/Slider", "GetRewardBtn": "GetRewardBtn",
            "TaskRewardBtn": "TaskRewardBtn", "Received": "Received", "Normal": "Normal", "CarryOn": "CarryOn",
            "NormalBg": "NormalBg", "moneyNum": "Money"}
    component = {"type": "NewTaskITem"}
    component.update({k: at + "/" + v for k, v in refs.items()})
    return node("TaskItem", rect((0, 0), (980, 190), anchor=(0.5, 1), pivot=(0.5, 1)), [component], [
        node("NormalBg", stretch(), [image("UI_Panel", sliced=True)]),
        node("CarryOn", stretch(), [image("UI_Panel", color="#FFF3C4", sliced=True)], active=False),
        icon("Envelope", "Icon_RedEnvelope", (90, 0), 120, anchor=(0, 0.5)),
        label("Money", "0.3元", 54, RED, pos=(190, 48), box=(320, 70), align=3, anchor=(0, 0.5)),
        node("Normal", rect((390, -36), (400, 100), anchor=(0, 0.5)), [], [
            label("Desc", "再合<color=#E54B22>1</color>个", 38, INK_SOFT, pos=(0, 22), box=(400, 50), align=3),
            slider("Slider", (0, -30), 400, 30),
        ]),
        label("Received", "已领取", 44, INK_SOFT, pos=(-30, 0), box=(240, 80), anchor=(1, 0.5), active=False),
        button("GetRewardBtn", "领取", "UI_Button_Green", (-150, 0), (240, 110), font=48, active=False,
               anchor=(1, 0.5)),
        button("TaskRewardBtn", "去合成", "UI_Button_Yellow", (-150, 0), (240, 110), font=48, color="#7A3B00",
               anchor=(1, 0.5)),
    ], active=False)


def amount_toggle(name, yuan, x):
    return node(name, rect((x, 0), (300, 170)), [
        image("UI_Panel", color="#FFF8EE", sliced=True, raycast=True),
        {"type": "Toggle", "graphic": "Amounts/" + name + "/On", "group": "Amounts", "isOn": False},
    ], [
        node("On", stretch(), [image("UI_Button_Yellow", sliced=True)]),
        label("Label", yuan + "<size=44>元</size>", 72, RED, pos=(0, 6), box=(280, 120)),
    ])


def withdraw_cash_view():
    content = list_content(1000, 18, task_row("Tasks/Viewport/Content/TaskItem"))
    tasks = node("Tasks", rect((0, 40), (1020, 900), anchor=(0.5, 0), pivot=(0.5, 0)), [
        image("UI_Panel", color="#FF9A6B", sliced=True, raycast=True),
    ], [
        label("Title", "合成任务", 50, WHITE, pos=(0, -46), box=(600, 70), anchor=(0.5, 1)),
        node("Viewport", rect((0, -100), (1000, 780), anchor=(0.5, 1), pivot=(0.5, 1)), [
            image(color="#FFFFFF01", raycast=True), {"type": "RectMask2D"},
            {"type": "ScrollRect", "content": "Tasks/Viewport/Content", "viewport": "Tasks/Viewport",
             "horizontal": False, "vertical": True},
        ], [content]),
    ])
    balance = panel("Balance", (0, -330), (980, 330), [
        label("Caption", "我的余额", 44, "#FFE7C2", pos=(0, 110), box=(600, 60)),
        label("CashNum", "0<size=80>元</size>", 150, WHITE, pos=(0, -10), box=(900, 170)),
        label("Hint", "每日合成5个西瓜共7天，达到40级即可提现", 34, "#FFE7C2", pos=(0, -118), box=(900, 50)),
    ], sprite="UI_Panel", color="#F2413F")
    balance["transform"] = rect((0, -340), (980, 330), anchor=(0.5, 1))
    amounts = node("Amounts", rect((0, -650), (1000, 180), anchor=(0.5, 1)), [{"type": "ToggleGroup"}], [
        amount_toggle("Amount888", "888", -330), amount_toggle("Amount1288", "1288", 0),
        amount_toggle("Amount1688", "1688", 330),
    ])
    tip = node("Tip", rect((0, 60), (900, 150)), [image("UI_PanelDark", sliced=True)], [
        label("TipText", "", 44, WHITE, box=(860, 130), wrap=True),
    ], active=False)
    return view("WithdrawCashView", {
        "type": "WithdrawCashView", "cashNum": "Balance/CashNum", "RecordBtn": "Top/RecordBtn",
        "withDrawBtnList": ["Amounts/Amount888", "Amounts/Amount1288", "Amounts/Amount1688"],
        "withDrawBtn": "WithdrawBtn", "closeViewBtn": "Top/CloseBtn", "tipObj": "Tip", "tipText": "Tip/TipText",
        "ItemObject": "Tasks/Viewport/Content/TaskItem", "RootTransForm": "Tasks/Viewport/Content",
    }, [
        node("Background", stretch(), [image(color="#FFF1E6", raycast=True)]),
        node("Header", rect((0, 0), (0, 560), amin=(0, 1), amax=(1, 1), pivot=(0.5, 1)), [image(color="#FF8A5B")]),
        node("Top", rect((0, -90), (0, 140), amin=(0, 1), amax=(1, 1)), [], [
            close_button("CloseBtn", (80, 0), anchor=(0, 0.5)),
            label("Title", "提现", 64, WHITE, box=(400, 100)),
            button("RecordBtn", "提现记录", "UI_Button_Yellow", (-150, 0), (240, 96), font=40, color="#7A3B00",
                   anchor=(1, 0.5)),
        ]),
        balance,
        amounts,
        button("WithdrawBtn", "立即提现", "UI_Button_Red", (0, -870), (720, 150), font=64),
        tasks,
        tip,
    ])


def fix_anchor(root, path, anchor):
    n = root
    for part in path.split("/"):
        n = next(c for c in n["children"] if c["name"] == part)
    n["transform"]["anchorMin"] = list(anchor)
    n["transform"]["anchorMax"] = list(anchor)


# ---- the reward popups ----

def task_reward_view():
    return view("TaskRewardView", {
        "type": "TaskRewardView", "CloseBtn": "Panel/CloseBtn", "CloseBtn1": "Panel/CloseBtn1",
        "ADBtn": "Panel/ADBtn", "TaskMoneyText": "Panel/Money",
    }, [
        shade(),
        panel("Panel", (0, 40), (860, 980), [
            label("Title", "任务奖励", 64, RED, pos=(0, 390), box=(700, 100)),
            icon("Envelope", "Icon_RedEnvelope", (0, 170), 280),
            label("Money", "+0.00元", 96, RED, pos=(0, -40), box=(800, 130)),
            label("Des", "已存入红包余额", 42, INK_SOFT, pos=(0, -130), box=(700, 60)),
            button("ADBtn", "看视频 奖励翻倍", "UI_Button_Yellow", (0, -270), (620, 150), font=56, color="#7A3B00"),
            button("CloseBtn1", "直接领取", None, (0, -400), (400, 80), font=42, color=INK_SOFT),
            close_button("CloseBtn", (380, 440)),
        ]),
    ])


def fix_plain_button(root, path):
    """A text-only button: its image is clear but still catches taps."""
    n = root
    for part in path.split("/"):
        n = next(c for c in n["children"] if c["name"] == part)
    n["components"][0] = image(color="#FFFFFF00", raycast=True)
    n["children"][0]["components"][0]["color"] = INK_SOFT


def red_envelope_view():
    return view("RedEnvelopeView", {
        "type": "RedEnvelopeView", "redEnvelopeText": "Panel/Title", "cashBalanceText": "Panel/Balance",
        "adRewardBtn": "Panel/AdRewardBtn", "rewardBtn": "Panel/RewardBtn",
    }, [
        shade(),
        panel("Panel", (0, 40), (820, 1040), [
            node("Flap", rect((0, 300), (820, 440)), [image("UI_Panel", color="#FF6A4D", sliced=True)]),
            label("Title", "恭喜获得红包", 72, GOLD, pos=(0, 380), box=(760, 110)),
            icon("Coin", "Icon_Coin", (0, 140), 220),
            label("Balance", "红包已存入余额，满888元可提现", 42, "#FFE7C2", pos=(0, -60), box=(760, 70)),
            button("AdRewardBtn", "看视频 领双倍", "UI_Button_Yellow", (0, -240), (620, 150), font=56,
                   color="#7A3B00"),
            button("RewardBtn", "直接领取", None, (0, -380), (400, 80), font=42, color="#FFE7C2"),
        ], color="#E8452C"),
    ])


def withdraw_red_envelope_view():
    return view("WithdrawRedEnvelopeView", {
        "type": "WithdrawRedEnvelopeView", "closeBtn": "Panel/CloseBtn", "redEnvelopeText": "Panel/Title",
        "withdrawalAmount": "Panel/Amount", "withdrawalRatio": "Panel/Ratio", "withdrawalBtn": "Panel/WithdrawalBtn",
    }, [
        shade(),
        panel("Panel", (0, 40), (860, 900), [
            label("Title", "我的红包", 64, RED, pos=(0, 350), box=(700, 100)),
            icon("Envelope", "Icon_RedEnvelope", (0, 150), 240),
            label("Amount", "满0.3元即可提现", 54, INK, pos=(0, -40), box=(760, 80)),
            label("Ratio", "提现秒到微信零钱", 40, INK_SOFT, pos=(0, -120), box=(760, 60)),
            button("WithdrawalBtn", "查看提现记录", "UI_Button_Red", (0, -270), (620, 150), font=56),
            close_button("CloseBtn", (390, 400)),
        ]),
    ])


# ---- settings and withdrawal history ----

def setting_row(name, caption, y, child):
    return node(name, rect((0, y), (900, 130)), [image("UI_Panel", color="#FFF8EE", sliced=True)], [
        label("Caption", caption, 46, INK, pos=(60, 0), box=(500, 80), align=3, anchor=(0, 0.5)),
        child,
    ])


def switch(name):
    return node(name, rect((-110, 0), (140, 80), anchor=(1, 0.5)),
                [image("UI_ToggleOn", raycast=True, preserve=True), {"type": "Button"}])


def choice_toggle(name, caption, x):
    return node(name, rect((x, 0), (400, 110)), [
        image("UI_Panel", color="#F4ECFF", sliced=True, raycast=True),
        {"type": "Toggle", "graphic": "Panel/Type/" + name + "/On", "group": "Panel/Type", "isOn": False},
    ], [
        node("On", stretch(), [image("UI_Button_Yellow", sliced=True)]),
        label("Label", caption, 46, INK, pos=(0, 4), box=(380, 90)),
    ])


def user_view():
    return view("UserView", {
        "type": "UserView", "closeBtn": "Panel/CloseBtn", "userName": "Panel/UserName", "userID": "Panel/UserID",
        "userImage": "Panel/Avatar", "versionToggle": "Panel/Type/Normal", "version1Toggle": "Panel/Type/WorryFree",
        "userAgreementBtn": "Panel/AgreementBtn", "privacyPolicyBtn": "Panel/PrivacyBtn", "exitBtn": "Panel/ExitBtn",
        "bgSoundBtn": "Panel/Music/Switch", "gameSoundBtn": "Panel/Sound/Switch",
        "settingBtnImgs": ["Sprites/UI_ToggleOff", "Sprites/UI_ToggleOn"],
    }, [
        shade(),
        panel("Panel", (0, 0), (980, 1560), [
            label("Title", "设置", 68, RED, pos=(0, 690), box=(600, 100)),
            close_button("CloseBtn", (430, 700)),
            node("Avatar", rect((-330, 500), (200, 200)), [image("Icon_User", preserve=True)]),
            label("UserName", "游客", 56, INK, pos=(110, 540), box=(560, 80), align=3),
            label("UserID", "ID：100000", 40, INK_SOFT, pos=(110, 460), box=(560, 60), align=3),
            label("TypeCaption", "提现方式", 44, INK_SOFT, pos=(0, 330), box=(860, 60), align=3),
            node("Type", rect((0, 230), (880, 120)), [{"type": "ToggleGroup"}], [
                choice_toggle("Normal", "普通提现", -220), choice_toggle("WorryFree", "放心提现", 220),
            ]),
            setting_row("Music", "背景音乐", 60, switch("Switch")),
            setting_row("Sound", "游戏音效", -90, switch("Switch")),
            button("AgreementBtn", "用户协议", "UI_Button_Yellow", (-225, -270), (420, 120), font=46,
                   color="#7A3B00"),
            button("PrivacyBtn", "隐私政策", "UI_Button_Yellow", (225, -270), (420, 120), font=46, color="#7A3B00"),
            button("ExitBtn", "退出登录", "UI_Button_Red", (0, -500), (620, 140), font=56),
            label("Version", "Drovik 1.1.1", 34, INK_SOFT, pos=(0, -680), box=(600, 50)),
        ]),
    ])


def record_row(at):
    refs = {"bizDate": "BizDate", "cashAmount": "CashAmount", "transferStatusDesc": "Status", "remark": "Remark",
            "dateTimes": "DateTimes"}
    component = {"type": "WothDorwRecordItem"}
    component.update({k: at + "/" + v for k, v in refs.items()})
    return node("RecordItem", rect((0, 0), (940, 230), anchor=(0.5, 1), pivot=(0.5, 1)), [
        image("UI_Panel", color="#FFF8EE", sliced=True), component,
    ], [
        label("CashAmount", "红包提现：0元", 50, INK, pos=(50, 60), box=(620, 70), align=3, anchor=(0, 0.5)),
        label("Status", "", 44, "#1E8A48", pos=(-40, 60), box=(300, 70), align=5, anchor=(1, 0.5)),
        label("BizDate", "提现时间：", 36, INK_SOFT, pos=(50, -10), box=(840, 56), align=3, anchor=(0, 0.5)),
        label("Remark", "提现至微信零钱", 34, INK_SOFT, pos=(50, -66), box=(500, 50), align=3, anchor=(0, 0.5)),
        label("DateTimes", "", 34, INK_SOFT, pos=(-40, -66), box=(380, 50), align=5, anchor=(1, 0.5)),
    ], active=False)


def withdraw_record_panel():
    content = list_content(960, 20, record_row("Panel/Viewport/Content/RecordItem"))
    return view("WithdrawRecordPanel", {
        "type": "WithdrawRecordPanel", "CloseBtn": "Panel/CloseBtn", "ItemObject": "Panel/Viewport/Content/RecordItem",
        "RootTransForm": "Panel/Viewport/Content", "Tipstext": "Panel/Tips",
    }, [
        shade(),
        panel("Panel", (0, 0), (1000, 1640), [
            label("Title", "提现记录", 68, RED, pos=(0, 730), box=(600, 100)),
            close_button("CloseBtn", (440, 740)),
            node("Viewport", rect((0, 650), (960, 1420), pivot=(0.5, 1)), [
                image(color="#FFFFFF01", raycast=True), {"type": "RectMask2D"},
                {"type": "ScrollRect", "content": "Panel/Viewport/Content", "viewport": "Panel/Viewport",
                 "horizontal": False, "vertical": True},
            ], [content]),
            label("Tips", "暂无提现记录", 48, INK_SOFT, pos=(0, 0), box=(800, 80)),
        ]),
    ])


# ---- the newbie guide ----

def curve_ease():
    return {"keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}


def clip(name, length, keys, wrap="Once", prop="localScale"):
    return {"name": name, "length": length, "wrapMode": wrap,
            "curves": [{"path": "", "property": prop,
                        "keys": [{"time": t, "value": [v, v, 1] if prop == "localScale" else v} for t, v in keys]}]}


def step_panel(name, interface_children, size):
    return node(name, stretch(), [image(color="#000000A8", raycast=True)], [
        panel("Interface", (0, 0), size, interface_children),
    ], active=False)


def guide_choice(name, title, note, x, color):
    return node(name, rect((x, -40), (400, 300)), [
        image("UI_Panel", color=color, sliced=True, raycast=True),
        {"type": "Toggle", "graphic": "Step1/Interface/" + name + "/On", "isOn": False},
    ], [
        node("On", stretch(-8), [image("UI_Button_Yellow", color="#FFFFFF90", sliced=True)]),
        label("Title", title, 56, INK, pos=(0, 50), box=(380, 80)),
        label("Note", note, 36, INK_SOFT, pos=(0, -40), box=(360, 100), wrap=True),
    ])


def newbie_guide_view():
    step1 = step_panel("Step1", [
        label("Title", "选择提现方式", 64, RED, pos=(0, 300), box=(800, 100)),
        label("Des", "选好后随时可在设置里查看", 40, INK_SOFT, pos=(0, 200), box=(800, 60)),
        guide_choice("Normal", "普通提", "满额后排队审核", -215, "#F4ECFF"),
        guide_choice("WorryFree", "放心提", "推荐：秒到微信零钱", 215, "#FFF3C4"),
        label("Foot", "点选一种方式继续", 38, INK_SOFT, pos=(0, -290), box=(800, 60)),
    ], (900, 760))
    step2 = step_panel("Step2", [
        label("Title", "放心提已开启", 64, RED, pos=(0, 250), box=(800, 100)),
        node("StepImage", rect((0, 90), (200, 200)), [image("Icon_Cash", preserve=True)]),
        label("Des", "每日合成5个西瓜，坚持7天\n达到40级即可提现", 44, INK, pos=(0, -80), box=(780, 140), wrap=True),
        button("Step2Btn", "我知道了", "UI_Button_Green", (0, -240), (560, 140), font=56),
    ], (900, 700))
    step3 = step_panel("Step3", [
        label("Title", "送你一个新人红包", 64, RED, pos=(0, 300), box=(800, 100)),
        icon("RedObj", "Icon_RedEnvelope", (0, 70), 320),
        button("Step3Btn", "开心收下", "UI_Button_Red", (0, -260), (560, 140), font=56),
    ], (900, 760))
    green = node("Green", rect((0, 80), (400, 500)), [
        image("UI_Panel", color="#36C466", sliced=True),
        {"type": "Animation", "clips": [
            clip("GreenAni", 0.5, [(0, 0.2), (0.35, 1.1), (0.5, 1.0)]),
            clip("GreenAni1", 0.4, [(0, 1.0), (0.2, 1.12), (0.4, 1.0)]),
            clip("GreenAni2", 0.4, [(0, 1.0), (0.4, 0.0)]),
            clip("GreenAni3", 0.6, [(0, 1.0), (0.3, 1.06), (0.6, 1.0)]),
        ]},
    ], [
        node("Flap", rect((0, 150), (400, 200)), [image("UI_Panel", color="#5BD67A", sliced=True)]),
        icon("Coin", "Icon_Coin", (0, 60), 150),
        label("Count", "100", 110, WHITE, pos=(0, -120), box=(380, 140)),
        node("GreenBtn", stretch(), [image(color="#FFFFFF00", raycast=True), {"type": "Button"}]),
    ])
    red = node("Red", rect((0, 80), (460, 460)), [
        image("Icon_RedEnvelope", preserve=True),
        {"type": "Animation", "clips": [
            clip("RedAni", 0.5, [(0, 0.0), (0.35, 1.1), (0.5, 1.0)]),
            clip("RedAni1", 0.8, [(0, 1.0), (0.4, 1.05), (0.8, 1.0)], wrap="Loop"),
        ]},
    ], [
        label("Amount", "999<size=60>元</size>", 110, GOLD, pos=(0, -150), box=(420, 140)),
        node("RedBtn", stretch(), [image(color="#FFFFFF00", raycast=True), {"type": "Button"}]),
    ], active=False)
    step4 = node("Step4", stretch(), [image(color="#000000C0", raycast=True)], [
        node("Interface", stretch(), [], [
            label("Title", "新人红包", 72, GOLD, pos=(0, 520), box=(800, 110)),
            node("GreenBg", rect((0, 80), (620, 720)), [image("UI_Panel", color="#FFFFFF00", sliced=True)]),
            node("RedBg", rect((0, 80), (660, 760)), [image("UI_Panel", color="#FFFFFF00", sliced=True)]),
            green,
            red,
            label("Hint", "点一点，拆开红包", 48, WHITE, pos=(0, -420), box=(800, 80)),
        ]),
    ], active=False)
    return view("NewbieGuideView", {
        "type": "NewbieGuideView", "step": ["Step1", "Step2", "Step3", "Step4"],
        "toggle1": "Step1/Interface/Normal", "toggle2": "Step1/Interface/WorryFree",
        "step2Btn": "Step2/Interface/Step2Btn", "stepImage": "Step2/Interface/StepImage",
        "step3Btn": "Step3/Interface/Step3Btn", "step3RedObj": "Step3/Interface/RedObj",
        "step4Green": "Step4/Interface/Green", "step4GreenText": "Step4/Interface/Green/Count",
        "step4GreenBtn": "Step4/Interface/Green/GreenBtn", "step4RedBtn": "Step4/Interface/Red/RedBtn",
        "step4GreenBg": "Step4/Interface/GreenBg", "step4RedBg": "Step4/Interface/RedBg",
        "step4Red": "Step4/Interface/Red",
    }, [step1, step2, step3, step4])


# ---- the cash reward table ----

def cash_reward_table():
    """25 merge tasks: targets that grow slowly, rewards that grow with them."""
    stages = [1, 2, 3, 5, 7, 10, 13, 16, 20, 24, 28, 33, 38, 44, 50, 57, 64, 72, 80, 90, 100, 115, 130, 150, 180]
    rewards = [0.3, 0.5, 0.5, 0.8, 1, 1, 1.2, 1.5, 1.5, 2, 2, 2.5, 3, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.6, 7, 8, 8.8, 10]
    rows = []
    for i, (stage, reward) in enumerate(zip(stages, rewards), start=1):
        rows.append({"ID": i, "stage": stage, "reward": reward, "Admin": 1 + i // 5, "Admax": 3 + i // 5})
    path = os.path.join(ROOT, "assets", "Json", "CashRewardTable.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"Datas": rows}, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    cash = withdraw_cash_view()
    fix_anchor(cash, "WithdrawBtn", (0.5, 1))
    write("WithdrawCashView", cash)
    reward = task_reward_view()
    fix_plain_button(reward, "Panel/CloseBtn1")
    write("TaskRewardView", reward)
    red = red_envelope_view()
    fix_plain_button(red, "Panel/RewardBtn")
    red["children"][1]["children"][-1]["children"][0]["components"][0]["color"] = "#FFE7C2"
    write("RedEnvelopeView", red)
    write("WithdrawRedEnvelopeView", withdraw_red_envelope_view())
    write("UserView", user_view())
    write("WithdrawRecordPanel", withdraw_record_panel())
    guide = newbie_guide_view()
    guide["components"].append({
        "type": "ViewAni", "closeReduceDuration": 0.3, "closeReduceCurve": curve_ease(),
        "popUpCurve": curve_ease(), "objEnlarge": curve_ease(), "objReduce": curve_ease(),
    })
    write("NewbieGuideView", guide)
    cash_reward_table()


if __name__ == "__main__":
    main()
