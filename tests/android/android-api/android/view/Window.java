package android.view;
public abstract class Window {
    public final WindowManager.LayoutParams getAttributes() { return null; }
    public void setAttributes(WindowManager.LayoutParams a) {}
    public void setDecorFitsSystemWindows(boolean decorFitsSystemWindows) {}
    public WindowInsetsController getInsetsController() { return null; }
    public abstract View getDecorView();
}
