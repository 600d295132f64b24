package android.view;
import android.graphics.Insets;
public final class WindowInsets {
    public Insets getInsetsIgnoringVisibility(int typeMask) { return null; }
    @Deprecated public int getStableInsetLeft() { return 0; }
    @Deprecated public int getStableInsetTop() { return 0; }
    @Deprecated public int getStableInsetRight() { return 0; }
    @Deprecated public int getStableInsetBottom() { return 0; }
    public DisplayCutout getDisplayCutout() { return null; }
    public static final class Type {
        public static int systemBars() { return 0; }
        public static int displayCutout() { return 0; }
    }
}
