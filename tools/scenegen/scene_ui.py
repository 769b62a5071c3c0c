"""The UI components the scene generators write: pictures, texts, buttons and their bindings."""


def image(sprite_id, color=None, raycast=True):
    c = {"type": "Image", "sprite": sprite_id, "raycastTarget": raycast}
    if color:
        c["color"] = color
    return c


def text(t, size=48, color="#ffffff", align="center", bold=False):
    return {"type": "Text", "text": t, "fontSize": size, "color": color, "align": align, "bold": bold}


def bind(target, op, arg=None):
    """A binding of a button to the operation `op` of the object at path `target`."""
    b = {"target": {"path": target}, "operation": op}
    if arg is not None:
        b["argument"] = arg
    return b


def button(on_click=(), on_down=(), on_up=()):
    return {"type": "Button", "onClick": list(on_click), "onDown": list(on_down), "onUp": list(on_up)}
