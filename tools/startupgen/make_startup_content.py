#!/usr/bin/env python3
"""Writes the start-up, consent and title scenes, the inscription car and the title's demo car.

Run from the repository root: python3 tools/startupgen/make_startup_content.py
"""
import json
import pathlib

import title_drive

ROOT = pathlib.Path(__file__).resolve().parents[2] / "content"
INK = "#2b1d14"
CREAM = "#f4e6c8"


def rect(size, pos=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False):
    c = {"type": "RectTransform", "pivot": list(pivot)}
    if stretch:
        c.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})
    else:
        c.update({"anchorMin": list(anchor), "anchorMax": list(anchor), "sizeDelta": list(size)})
    return c, list(pos)


def ui(name, size, pos=(0, 0), components=(), children=(), active=True, **kw):
    r, p = rect(size, pos, **kw)
    o = {"name": name, "position": p, "components": [r, *components]}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def text(name, en, ru, size, pos=(0, 0), font=40, color=INK, align="center", bold=False, **kw):
    comps = [{"type": "Text", "text": en, "fontSize": font, "color": color, "align": align, "bold": bold}]
    if ru is not None:
        comps.append({"type": "LanguageFitter", "text": ru})
    return ui(name, size, pos, comps, **kw)


def button(name, en, ru, size, pos, target, operation, sprite="ui_button", font=44, **kw):
    label = text("Label", en, ru, size, font=font, bold=True, color=INK, stretch=True)
    return ui(name, size, pos, [
        {"type": "Image", "sprite": sprite, "raycastTarget": True},
        {"type": "Button", "onClick": [{"target": {"path": target}, "operation": operation}]},
    ], [label], **kw)


def backdrop():
    return ui("Background", (0, 0), components=[{"type": "Image", "sprite": "ui_white", "color": "#3a2a20",
                                                 "raycastTarget": False}], stretch=True)


def canvas(components, children):
    return {"name": "Canvas", "layer": "UI", "components": [
        {"type": "Canvas", "scaleMode": "min", "sortingOrder": 0},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Language"}, *components], "children": children}


def camera():
    return {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
            "components": [{"type": "Camera", "orthographicSize": 5, "background": "#3a2a20"}]}


def write(path, doc, compact=False):
    # A scene with a world is written compact, as the levels are: the script is what people edit.
    text = json.dumps(doc, separators=(",", ":"), ensure_ascii=False) if compact else json.dumps(
        doc, indent=2, ensure_ascii=False)
    path.write_text(text + "\n", encoding="utf-8")


def startup():
    return {"objects": [camera(), canvas([], [
        backdrop(),
        text("Title", "SCRAPDRIVE", None, (1400, 200), (0, 80), font=120, color=CREAM, bold=True),
        text("Loading", "Loading...", "Загрузка...", (800, 80), (0, -120), font=44, color=CREAM),
    ]), {"name": "Loader", "components": [{"type": "loading"}]}]}


GDPR_RU = (" Это приложение настраивает рекламу под вас с помощью Appodeal. Appodeal и его партнёры могут "
           "собирать и обрабатывать персональные данные, такие как идентификаторы устройства, данные о "
           "местоположении, а также демографические данные и данные об интересах, чтобы показывать рекламу, "
           "подобранную для вас. Дав согласие, вы будете видеть рекламу, которую Appodeal и его партнёры "
           "считают более подходящей для вас. Подробнее — в политике конфиденциальности. Соглашаясь, вы "
           "подтверждаете, что вам больше 16 лет и вы хотите видеть персонализированную рекламу.")


def gdpr():
    main = ui("Main", (1500, 860), components=[{"type": "Image", "sprite": "ui_panel"}, {"type": "Panel"}], children=[
        text("Question", "Appodeal Demo", "Appodeal Demo" + GDPR_RU, (1360, 560), (0, 110), font=36,
             align="left", color=CREAM),
        button("Yes", "YES", "ДА", (360, 128), (-420, -300), "Canvas", "onYesClick"),
        button("No", "NO", "НЕТ", (360, 128), (0, -300), "Canvas", "onNoClick"),
        button("PrivacyPolicy", "Privacy policy", "Политика", (360, 128), (420, -300), "Canvas", "onPLClick",
               font=34),
        button("Close", "", None, (96, 96), (-20, -20), "Canvas", "onCloseClick", sprite="ui_close",
               anchor=(1, 1), pivot=(1, 1)),
    ])

    def answer(name, en, ru):
        return ui(name, (1200, 560), components=[{"type": "Image", "sprite": "ui_panel"}, {"type": "Panel"}],
                  active=False, children=[
                      text("Message", en, ru, (1040, 300), (0, 80), font=44, color=CREAM),
                      button("Close", "CONTINUE", "ДАЛЕЕ", (420, 128), (0, -170), "Canvas", "onCloseClick"),
                  ])

    return {"objects": [camera(), canvas([{
        "type": "GDPR", "mainPanel": {"path": "Canvas/Main"}, "yesPanel": {"path": "Canvas/YesPanel"},
        "noPanel": {"path": "Canvas/NoPanel"}, "mainText": {"path": "Canvas/Main/Question"}}], [
        backdrop(), main,
        answer("YesPanel", "Thank you! The ads you see will be chosen for you.",
               "Спасибо! Реклама будет подобрана для вас."),
        answer("NoPanel", "Thank you! The ads you see will not be personalized.",
               "Спасибо! Реклама не будет персонализирована."),
    ])]}


def title():
    """The title over the test drive: PLAY leads to the garage; TEST DRIVE brings out the pedals and
    starts the demo car's stuck check; the drive's end shows DriveOver, whose button loads the title
    afresh. The sky and blood switches go away once the car is given gas."""
    car = title_drive.CAR
    hud = ui("DriveHUD", (0, 0), stretch=True, children=[
        # 0: puts the car back on its wheels (a hop straight up)
        button("Flip", "", None, (150, 150), (60, 0), car, "Placed", sprite="ui_tilt_left",
               anchor=(0, 0.5), pivot=(0, 0.5)),
        # 1: the way into the drive; it goes at the first gas, and by itself when pressed
        ui("TestDrive", (520, 140), (0, 120), [
            {"type": "Image", "sprite": "ui_button", "raycastTarget": True},
            {"type": "Button", "onClick": [{"target": {"path": car}, "operation": "RunCheck"},
                                           {"target": {"path": "Main Camera/Pedals"}, "operation": "Show"},
                                           {"target": {"path": "Canvas/DriveHUD/TestDrive"}, "operation": "Hide"}]},
            {"type": "Panel"}], [
            text("Label", "TEST DRIVE", "ТЕСТ-ДРАЙВ", (520, 140), font=54, bold=True, color=INK, stretch=True)]),
        button("btn_Switch Background", "SKY", "НЕБО", (170, 110), (40, -40), "Main Camera/Dusk", "Toggle",
               font=36, anchor=(0, 1), pivot=(0, 1)),
    ])
    blood = ui("Btn Enable Blood", (120, 120), (-40, -40), [
        {"type": "Image", "sprite": "ui_blood_dark", "raycastTarget": True},
        {"type": "Button", "onClick": [{"target": {"path": "Canvas"}, "operation": "SwitchColorBlood"}]}],
        anchor=(1, 1), pivot=(1, 1))
    over = ui("DriveOver", (1100, 400), (0, 40), [{"type": "Image", "sprite": "ui_panel"}, {"type": "Panel"}],
              active=False, children=[
                  text("Message", "That was the test drive. The real roads start in the garage.",
                       "Это был тест-драйв. Настоящие дороги начинаются в гараже.", (980, 170), (0, 70),
                       font=42, color=CREAM),
                  button("Again", "DRIVE AGAIN", "ЕЩЁ РАЗ", (440, 130), (0, -100), "Canvas", "Again", font=48),
              ])
    menu = {"type": "TitleMenu", "playScene": "Garage", "iconBlood": {"path": "Canvas/Btn Enable Blood"},
            "iconsBlood": ["ui_blood_dark", "ui_blood_red"]}
    return {"objects": [*title_drive.world_roots(), canvas([menu], [
        text("Title", "SCRAPDRIVE", None, (1600, 200), (0, 400), font=140, color=CREAM, bold=True),
        text("Subtitle", "Build it from scrap. Drive it to the finish.",
             "Собери из металлолома. Доедь до финиша.", (1500, 80), (0, 295), font=46, color=CREAM),
        hud, blood, over,
        button("Play", "PLAY", "ИГРАТЬ", (440, 140), (0, -410), "Canvas", "Play", font=60),
        button("Settings", "Settings", "Настройки", (380, 120), (560, -410), "Canvas/SettingsPanel", "Show"),
        {"template": "SettingsPanel"},
    ])]}


LETTERS = "TEXTO"


def texto():
    """The inscription car: the word TEXTO in metal letters, rolling on two more letter O's."""
    w, h = 76 / 128, 96 / 128  # letter sprite in metres
    gap = 0.04
    xs = [(i - (len(LETTERS) - 1) / 2) * (w + gap) for i in range(len(LETTERS))]
    letter_y = 0.45
    wheel_y = -0.55
    wheel_x = 1.05
    wheel_r = 0.34  # the letter O's ring
    children, pieces = [], []
    for i, (ch, x) in enumerate(zip(LETTERS, xs)):
        name = f"Letter_{i}_{ch}"
        # the middle letter is the chassis: it carries the axles and the weight, welded to a light root
        # The chassis rides with its weight low and its roll damped, so the inscription stays on its wheels.
        body = ({"type": "RigidBody", "mass": 15, "angularDrag": 3, "centerOfMass": [0, -0.9]} if ch == "X" else
                {"type": "RigidBody", "mass": 2, "angularDrag": 0.5})
        comps = [body,
                 {"type": "BoxCollider", "size": [w * 0.9, h * 0.9], "friction": 0.4},
                 {"type": "SpriteRenderer", "sprite": f"letter_{ch}", "sortingOrder": 10},
                 {"type": "FixedJoint", "connectedBody": {"path": "" if ch == "X" else "Letter_2_X"}}]
        if ch == "X":
            for k, wx in enumerate((-wheel_x, wheel_x)):
                comps.append({"type": "WheelJoint", "connectedBody": {"path": f"Wheel_{k}"},
                              "anchor": [wx - x, wheel_y - letter_y],
                              "motor": {"motorSpeed": 0, "maxMotorTorque": 260}, "useMotor": True,
                              "suspension": {"dampingRatio": 0.7, "frequency": 4.5, "angle": 90}})
        children.append({"name": name, "tag": "CAR", "layer": 12, "position": [round(x, 4), letter_y],
                         "components": comps})
        pieces.append({"path": name})
    for k, wx in enumerate((-wheel_x, wheel_x)):
        name = f"Wheel_{k}"
        children.append({"name": name, "tag": "CAR", "layer": 13, "position": [wx, wheel_y],
                         "components": [{"type": "RigidBody", "mass": 1.5, "angularDrag": 0.05},
                                        {"type": "CircleCollider", "radius": wheel_r,
                                         "friction": 1.6, "density": 1},
                                        {"type": "SpriteRenderer", "sprite": "letter_O", "sortingOrder": 12}]})
        pieces.append({"path": name})
    return {"name": "Texto", "tag": "CAR", "layer": 12, "components": [
        {"type": "RigidBody", "mass": 1, "angularDrag": 0.5},
        {"type": "Car", "corpus": {"path": "Letter_2_X"}, "spark": {"template": "Spark"}, "maxSpeed": -2600,
         "maxBackSpeed": 1500, "acceleration": 700, "fuelConsumption": 0.5},
        {"type": "WorldText", "text": "TEXTO", "fontSize": 0.32, "color": "#fff4d6", "bold": True},
        {"type": "Texto", "objectsForDisable": pieces, "mainText": {"path": ""}},
    ], "children": children}


def main():
    write(ROOT / "scenes" / "Startup.json", startup())
    write(ROOT / "scenes" / "GDPR.json", gdpr())
    write(ROOT / "scenes" / "AppodealDemo.json", title(), compact=True)
    write(ROOT / "templates" / "Texto.json", texto())
    write(ROOT / "templates" / (title_drive.CAR + ".json"), title_drive.demo_car())
    print(title_drive.describe())


if __name__ == "__main__":
    main()
